#include "import/ImportPlan.h"

#include "components/CartStore.h"
#include "components/Playout.h"

#include <QFileInfo>
#include <QRegularExpression>

AudioFormatNCT converterFormat(const StationAudioFormat& station)
{
    constexpr int kTagMpeg = 0x50;
    constexpr int kTagMpegLayer3 = 0x55;
    AudioFormatNCT format;
    format.SampleRate = station.SampleRate;
    format.Channels = station.Channels;
    if (station.FormatTag == kTagMpeg || station.FormatTag == kTagMpegLayer3) {
        format.FormatType = station.FormatTag == kTagMpeg ? AudioFormatNCT::TypeMp2 : AudioFormatNCT::TypeMp3;
        // The station keeps bits per second, the converter kbit/s.
        format.BitRate = station.BitRate >= 1000 ? station.BitRate / 1000 : station.BitRate;
    } else {
        format.FormatType = AudioFormatNCT::TypeWav;
        format.FormatTag = station.FormatTag;
        format.BitsPerSample = station.BitsPerSample;
    }
    return format;
}

QString extensionForType(int formatType)
{
    switch (formatType) {
    case AudioFormatNCT::TypeMp3: return QStringLiteral("mp3");
    case AudioFormatNCT::TypeOggVorbis: return QStringLiteral("ogg");
    case AudioFormatNCT::TypeWma: return QStringLiteral("wma");
    case AudioFormatNCT::TypeMp2: return QStringLiteral("mp2");
    default: return QStringLiteral("wav");
    }
}

namespace ImportPlan {

namespace {

SummaryRow summaryOf(const ImportFileRow& row)
{
    SummaryRow s;
    s.key = row.key;
    s.source = row.fileName;
    s.title = row.title;
    s.artist = row.artist;
    s.desc = row.desc;
    s.length = row.length;
    s.introStart = row.introStart;
    s.introEnd = row.introEnd;
    s.extro = row.extro;
    s.problem = row.problem;
    return s;
}

}  // namespace

std::optional<int> numberFromName(const QString& path, bool digitsOnly)
{
    QString name = QFileInfo(path).completeBaseName();
    if (digitsOnly) {
        static const QRegularExpression digits(QStringLiteral("\\d+"));
        const QRegularExpressionMatch m = digits.match(name);
        if (!m.hasMatch())
            return std::nullopt;
        name = m.captured();
    }
    const int number = CartStore::cartNumberFromText(name);
    if (number <= 0)
        return std::nullopt;
    return number;
}

QList<SummaryRow> allocate(const QList<ImportFileRow>& ticked, const ImportOptions& options, const CartStore& store)
{
    QList<SummaryRow> rows;
    int current = CartStore::cartNumberFromText(options.initialCart);
    for (const ImportFileRow& file : ticked) {
        SummaryRow row = summaryOf(file);
        if (options.sequential) {
            const int cart = current > 0 ? store.firstCart(current, !options.overwrite) : 0;
            row.cart = cart;
            current = cart > 0 ? CartStore::nextCartNumber(cart) : 0;
        } else if (const std::optional<int> number = numberFromName(file.fileName, options.numberFromDigits)) {
            const bool holdsAudio = store.duration(*number) >= 0;
            row.cart = holdsAudio && !options.overwrite ? 0 : *number;
        }
        rows << row;
    }
    return rows;
}

}  // namespace ImportPlan
