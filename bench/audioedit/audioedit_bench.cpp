// Audio edits on long documents, measured against the same edits on a short one in the same
// run (their cost must not grow with the length), plus what whole-file effects add to memory
// and the longest stall of the event loop while an effect runs on its worker.
#include "editor/AudioDocument.h"
#include "editor/AudioProcessing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>

using namespace AudioProcessing;

namespace {

constexpr int kRate = 48000;

AudioVersion generated(double seconds)
{
    const qint64 frames = qint64(seconds * kRate);
    std::vector<float> block(size_t(AudioBlock::MaxFrames * 2));
    std::vector<AudioBlockPtr> blocks;
    for (qint64 at = 0; at < frames; at += AudioBlock::MaxFrames) {
        const qint64 n = std::min(AudioBlock::MaxFrames, frames - at);
        for (qint64 i = 0; i < n; ++i) {
            const double t = double(at + i) / kRate;
            block[size_t(2 * i)] = float(0.6 * std::sin(2 * M_PI * 440 * t) * (0.5 + 0.5 * std::sin(2 * M_PI * t / 7)));
            block[size_t(2 * i + 1)] = float(0.5 * std::sin(2 * M_PI * 660 * t));
        }
        blocks.push_back(std::make_shared<const AudioBlock>(block.data(), n, 2));
    }
    return AudioVersion::fromBlocks(kRate, 2, std::move(blocks));
}

// Mean microseconds of one cut (30 s from the middle), paste (at a quarter) and two undos.
double cutPasteUndo(const AudioVersion& audio, int rounds)
{
    AudioDocument doc;
    doc.openVersion(audio);
    const qint64 mid = audio.frames() / 2, quarter = audio.frames() / 4;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        const Range cut{mid - 15 * kRate + i, mid + 15 * kRate + i};
        const AudioVersion clip = copy(doc.current(), cut);
        doc.apply(remove(doc.current(), cut, AllChannels));
        doc.apply(paste(doc.current(), {quarter + i, quarter + i}, clip, AllChannels));
        doc.undo();
        doc.undo();
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void edits()
{
    const AudioVersion hour = generated(3600), minute = generated(60);
    const double longOne = cutPasteUndo(hour, 200), shortOne = cutPasteUndo(minute, 200);
    std::printf("cut, paste and two undos: one hour %.1f us, one minute %.1f us, ratio %.2f (aim below 1.5)\n", longOne,
                shortOne, longOne / shortOne);

    AudioDocument doc;
    doc.openVersion(hour);
    ProcessControl control;
    for (int i = 0; i < 20; ++i) {
        doc.apply(amplify(doc.current(), {}, AllChannels, 90));
        doc.apply(normalise(doc.current(), {}, AllChannels, 80, false, control));
        doc.apply(reverse(doc.current(), {}, AllChannels, control));
    }
    qint64 added = 0;
    for (size_t i = 1; i < doc.historySize(); ++i)
        added += doc.historyEntry(i).bytesBeyond(hour);
    const double samples = double(hour.frames()) * 2 * sizeof(float);
    std::printf("20 whole-file amplify, normalise and reverse steps (60 history entries): %.3f%% of the samples' memory "
                "added (aim under 5%%)\n",
                100.0 * double(added) / samples);
}

// The longest gap between ticks of a 5 ms timer while a fade over the whole hour runs.
void stall()
{
    AudioDocument doc;
    doc.openVersion(generated(3600));
    QElapsedTimer since;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, since.restart());
    });
    since.start();
    tick.start();
    doc.runProcess([](const AudioVersion& a, ProcessControl& c, QString&) { return fadeOut(a, {}, AllChannels, c); });
    doc.waitForProcess();
    std::printf("longest event-loop gap while a one-hour fade ran: %lld ms (aim under 50)\n", static_cast<long long>(longest));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == "edits")
        edits();
    else if (mode == "stall")
        stall();
    else {
        std::fprintf(stderr, "Usage: audioedit_bench edits|stall\n");
        return 2;
    }
    return 0;
}
