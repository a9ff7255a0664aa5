// The audio engine on the null device.
//
//   audio_bench latency FILE [RUNS]   play command to the first frame handed to the device,
//                                     for a cued voice and for one told to play straight
//                                     after its load, in frames, ms and device periods
//   audio_bench cpu FILE [VOICES]     the CPU time of VOICES voices playing FILE to its end
//                                     in real time, against ffmpeg -re decoding the same file
//                                     to nothing in the same run
#include "components/audio/AudioEngine.h"
#include "components/audio/AudioVoice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString Null = QStringLiteral("null");

bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer until(timeoutMs);
    while (!done() && !until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    return done();
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Frames from the play command to the voice's first frame on the device.
qint64 startLatency(const QString& file, bool cued)
{
    AudioEngine& engine = AudioEngine::instance();
    const auto voice = engine.createVoice(Null);
    if (!voice->load(file))
        return -1;
    if (cued) {
        voice->cue();
        if (!pumpUntil([&] { return voice->state() == AudioVoice::State::Cued; }, 10000))
            return -1;
    }
    // The command just after a period began, as a player's button may come at any time:
    // measured from the clock the command saw.
    const qint64 asked = engine.clock(Null);
    voice->play();
    if (!pumpUntil([&] { return voice->startedAt() >= 0; }, 10000))
        return -1;
    return voice->startedAt() - asked;
}

int latency(const QString& file, int runs)
{
    AudioEngine& engine = AudioEngine::instance();
    const int period = engine.period(Null);
    const double rate = engine.sampleRate(Null);
    for (const bool cued : {true, false}) {
        std::vector<qint64> frames;
        for (int i = 0; i < runs; ++i) {
            const qint64 f = startLatency(file, cued);
            if (f < 0) {
                std::fprintf(stderr, "the voice did not start\n");
                return 1;
            }
            frames.push_back(f);
        }
        std::sort(frames.begin(), frames.end());
        const qint64 median = frames[frames.size() / 2], worst = frames.back();
        std::printf("%-6s median %6lld frames %7.2f ms %5.2f periods; worst %6lld frames %7.2f ms %5.2f periods\n",
                    cued ? "cued" : "uncued", static_cast<long long>(median), median * 1000.0 / rate, double(median) / period,
                    static_cast<long long>(worst), worst * 1000.0 / rate, double(worst) / period);
    }
    std::printf("device period %d frames (%.2f ms)\n", period, period * 1000.0 / rate);
    return 0;
}

int cpu(const QString& file, int voices)
{
    // The reference: ffmpeg decoding the file at its own pace in real time.
    const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-re", "-i", file, "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return 1;
    }
    const double reference = cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;

    AudioEngine& engine = AudioEngine::instance();
    engine.clock(Null);  // the null device runs before the measure starts
    std::vector<std::unique_ptr<AudioVoice>> playing;
    const double before = cpuSeconds(RUSAGE_SELF);
    for (int i = 0; i < voices; ++i) {
        playing.push_back(engine.createVoice(Null));
        playing.back()->load(file);
        playing.back()->play();
    }
    const bool ended = pumpUntil(
        [&] { return std::all_of(playing.begin(), playing.end(), [](const auto& v) { return !v->isPlaying(); }); }, 600000);
    const double used = cpuSeconds(RUSAGE_SELF) - before;
    if (!ended) {
        std::fprintf(stderr, "the voices did not end\n");
        return 1;
    }
    std::printf("%d voice%s %.3f s CPU, ffmpeg -re %.3f s CPU: ratio %.2f\n", voices, voices == 1 ? "" : "s", used, reference,
                used / reference);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: audio_bench latency|cpu FILE [N]\n");
        return 2;
    }
    const int n = args.size() > 3 ? args[3].toInt() : 0;
    if (args[1] == QLatin1String("latency"))
        return latency(args[2], n > 0 ? n : 20);
    if (args[1] == QLatin1String("cpu"))
        return cpu(args[2], n > 0 ? n : 1);
    std::fprintf(stderr, "unknown measure %s\n", qPrintable(args[1]));
    return 2;
}
