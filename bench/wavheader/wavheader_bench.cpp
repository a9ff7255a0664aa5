// WAV header benchmark: the four WAV readers (ReadWaveHeader, GetWaveDuration,
// ReadBextChunk, ReadCartChunk) on a 2 GB WAV file against the same readers on a 1 KB one,
// timed by Google Benchmark in one run. Usage:
//
//   wavheader_bench [--benchmark_... flags] [FOLDER]
//
// Both files are made in FOLDER (default: a temporary folder, removed afterwards) with the
// same chunks: "fmt ", the "data" chunk, and a "bext" chunk after it, so the readers must
// pass the audio to reach it; there is no "cart" chunk, so its search walks to the end. The 2 GB file is sparse
// (QFile::resize): its audio takes no disk space, and reading it would show at once as
// page-cache misses. Before anything is timed, the answers on both files are checked. At the
// end the ratio big / small is printed beside the aim (near 1, below 1.5). Exits non-zero
// only when a check or a benchmark fails, never because of the ratio.
#include "components/MultimediaAPI.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace MultimediaAPI;

QString g_small;
QString g_big;
constexpr double kAim = 1.5;

QByteArray le32(uint32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<uint32_t>(v, b.data());
    return b;
}

QByteArray le16(uint16_t v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<uint16_t>(v, b.data());
    return b;
}

QByteArray chunkHeader(const char* id, uint32_t size)
{
    return QByteArray(id, 4) + le32(size);
}

// The chunks of both files besides the audio: "fmt " before it, "bext" after it.
QByteArray fmtChunk()
{
    return chunkHeader("fmt ", 16) + le16(1) + le16(2) + le32(44100) + le32(176400) + le16(4) + le16(16);
}

QByteArray bextChunk()
{
    QByteArray bext(602, '\0');
    bext.replace(0, 10, "Bench file");
    bext.replace(256, 6, "Havrel");
    bext += "A=PCM,F=44100,W=16,M=stereo\r\n";
    QByteArray chunk = chunkHeader("bext", uint32_t(bext.size())) + bext;
    if (bext.size() & 1)
        chunk.append('\0');
    return chunk;
}

// Writes a WAV file of 'fileBytes' bytes whose audio is a hole in the file; answers the
// audio's length, or -1 on failure.
qint64 makeWav(const QString& path, qint64 fileBytes)
{
    const QByteArray head = fmtChunk();
    const QByteArray tail = bextChunk();
    const qint64 audioBytes = fileBytes - 12 - head.size() - 8 - tail.size();
    QFile file(path);
    if (audioBytes < 0 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    const QByteArray start =
        "RIFF" + le32(uint32_t(fileBytes - 8)) + "WAVE" + head + chunkHeader("data", uint32_t(audioBytes));
    if (file.write(start) != start.size())
        return -1;
    const qint64 audioEnd = start.size() + audioBytes;
    // The audio: no bytes written, so a 2 GB file takes no disk space.
    if (!file.resize(audioEnd) || !file.seek(audioEnd) || file.write(tail) != tail.size())
        return -1;
    return audioBytes;
}

// Every reader once; false when an answer is not the file's. The file has no cart chunk,
// so ReadCartChunk walks every chunk to the end, past the audio, as ReadBextChunk does to
// reach its chunk.
bool readAll(const QString& path, qint64 audioBytes)
{
    WaveFormatEx format;
    uint32_t dataLength = 0;
    if (ReadWaveHeader(path, format, dataLength) != 0 || dataLength != uint32_t(audioBytes) ||
        format.nAvgBytesPerSec != 176400)
        return false;
    if (GetWaveDuration(path) <= 0.0f)
        return false;
    BextChunkInfo bext;
    QString history;
    if (!ReadBextChunk(path, bext, history) || bext.Originator.trimmed() != QLatin1String("Havrel") ||
        history != QLatin1String("A=PCM,F=44100,W=16,M=stereo\r\n"))
        return false;
    CartChunkInfo cart;
    QString tag;
    return !ReadCartChunk(path, cart, tag);
}

constexpr qint64 kSmallFile = 1024;
constexpr qint64 kBigFile = 2LL * 1024 * 1024 * 1024;
qint64 g_smallAudio = 0;
qint64 g_bigAudio = 0;

void BM_Readers(benchmark::State& state, const QString* path, const qint64* audioBytes)
{
    for (auto _ : state) {
        if (!readAll(*path, *audioBytes)) {
            state.SkipWithError("a reader gave a wrong answer");
            break;
        }
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                failed = true;
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                cpu[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
        }
    }
    double median(const std::string& name)
    {
        std::vector<double>& v = cpu[name];
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    std::map<std::string, std::vector<double>> cpu;
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(folder);
    g_small = folder + QStringLiteral("/small.wav");
    g_big = folder + QStringLiteral("/big.wav");
    g_smallAudio = makeWav(g_small, kSmallFile);
    g_bigAudio = makeWav(g_big, kBigFile);
    if (g_smallAudio < 0 || g_bigAudio < 0) {
        std::fprintf(stderr, "cannot write the bench files in %s\n", qPrintable(folder));
        return 1;
    }
    if (!readAll(g_small, g_smallAudio) || !readAll(g_big, g_bigAudio)) {
        std::fprintf(stderr, "the readers' answers are wrong; nothing timed\n");
        return 1;
    }
    std::printf("small file %lld bytes, big file %lld bytes\n", (long long)QFile(g_small).size(),
                (long long)QFile(g_big).size());
    benchmark::RegisterBenchmark("Readers/small_1KB", BM_Readers, &g_small, &g_smallAudio);
    benchmark::RegisterBenchmark("Readers/big_2GB", BM_Readers, &g_big, &g_bigAudio);
    RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    QFile::remove(g_big);
    QFile::remove(g_small);
    if (reporter.failed)
        return 1;
    const double small = reporter.median("Readers/small_1KB");
    const double big = reporter.median("Readers/big_2GB");
    if (small <= 0 || big <= 0)
        return 0;  // filtered out
    const double ratio = big / small;
    std::printf("\nfour readers: 2 GB file %.1f us, 1 KB file %.1f us, ratio %.2f - %s (aim: below %.1f)\n",
                big / 1000.0, small / 1000.0, ratio, ratio < kAim ? "within the aim" : "ABOVE the aim", kAim);
    return 0;
}
