// libFuzzer target of the WAV readers: every input is written to one scratch file and all
// four readers run over it. They must return, never read past the file, and never crash;
// AddressSanitizer and UndefinedBehaviorSanitizer watch the rest.
#include "components/MultimediaAPI.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <unistd.h>

namespace {

const QString& scratchFile()
{
    static const QString file = QDir::tempPath() + QStringLiteral("/havrel-wav-fuzz-%1.wav").arg(getpid());
    return file;
}

void removeScratch()
{
    QFile::remove(scratchFile());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(scratchFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        if (size > 0 && file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    using namespace MultimediaAPI;
    WaveFormatEx format;
    uint32_t dataLength = 0;
    const int32_t status = ReadWaveHeader(scratchFile(), format, dataLength);
    // The audio length never counts bytes the file does not hold.
    if (status == 0 && dataLength > size)
        std::abort();
    (void)GetWaveDuration(scratchFile());
    BextChunkInfo bext;
    QString history;
    ReadBextChunk(scratchFile(), bext, history);
    if (history.size() > kMaxVariableText || bext.Description.size() != 256 || bext.Reserved.size() != 190)
        std::abort();
    CartChunkInfo cart;
    QString tag;
    ReadCartChunk(scratchFile(), cart, tag);
    if (tag.size() > kMaxVariableText || cart.Title.size() != 64 || cart.URL.size() != 1024)
        std::abort();
    return 0;
}
