/*
 * Turns options and ticked file rows into the summary of an import. offeredFormats() builds the
 * list of formats the import can convert to, at the station's rate and channels.
 * extensionForType() maps a format type to the extension its file gets. allocate() copies each
 * ticked row into a SummaryRow and gives it a cart, either sequentially from the initial cart
 * through CartStore or from the number in the file's name through numberFromName(). A row left
 * with cart 0 shows as "?".
 */
#include "import/ImportPlan.h"

#include "components/CartStore.h"
#include "components/StationAudioFormat.h"
#include "components/codec/WavFormatTags.h"

#include <QFileInfo>
#include <QRegularExpression>

QList<OfferedFormat> offeredFormats(const AudioFormatNCT& station)
{
    QList<OfferedFormat> offered;
    // A station format with no rate or no channels falls back to 44100 Hz stereo. Every text then
    // ends like ", 44100 Hz, stereo". Any channel count other than 1 is shown as stereo.
    const int rate = station.SampleRate > 0 ? station.SampleRate : 44100;
    const int channels = station.Channels > 0 ? station.Channels : 2;
    const QString where = QStringLiteral(", %1 Hz, %2").arg(rate).arg(channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo"));
    const auto add = [&](const QString& text, int type, int bitRate, int tag, int bits) {
        AudioFormatNCT f;
        f.FormatType = type;
        f.SampleRate = rate;
        f.Channels = channels;
        f.BitRate = bitRate;
        f.FormatTag = tag;
        f.BitsPerSample = bits;
        offered << OfferedFormat{text + where, f};
    };
    for (const WavFormatTags::TagInfo& tag : WavFormatTags::writable()) {
        // Tag 1 is offered twice, at 16 and at 24 bits. Every other writable tag is offered with 0
        // bits per sample.
        if (tag.tag == 1) {
            add(QStringLiteral("WAV PCM 16 bit"), AudioFormatNCT::TypeWav, 0, 1, 16);
            add(QStringLiteral("WAV PCM 24 bit"), AudioFormatNCT::TypeWav, 0, 1, 24);
        } else {
            add(QStringLiteral("WAV ") + tag.name, AudioFormatNCT::TypeWav, 0, int(tag.tag), 0);
        }
    }
    for (int kbps : {128, 192, 256, 384})
        add(QStringLiteral("MP2 %1 kbit/s").arg(kbps), AudioFormatNCT::TypeMp2, kbps, 0, 0);
    for (int kbps : {128, 192, 256, 320})
        add(QStringLiteral("MP3 %1 kbit/s").arg(kbps), AudioFormatNCT::TypeMp3, kbps, 0, 0);
    add(QStringLiteral("Ogg Vorbis"), AudioFormatNCT::TypeOggVorbis, 0, 0, 0);
    add(QStringLiteral("WMA"), AudioFormatNCT::TypeWma, 0, 0, 0);
    return offered;
}

QString extensionForType(int formatType)
{
    // Any type not listed here, WAV among them, gets "wav".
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
    // With digitsOnly the first run of digits is used, so "Jingle 0042 v2.wav" passes the text
    // "0042" to cartNumberFromText. Without it, the whole base name is passed.
    if (digitsOnly) {
        static const QRegularExpression digits(QStringLiteral("\\d+"));
        const QRegularExpressionMatch m = digits.match(name);
        if (!m.hasMatch())
            return std::nullopt;
        name = m.captured();
    }
    const int number = CartStore::cartNumberFromText(name);
    // A number of 0 or less counts as no number.
    if (number <= 0)
        return std::nullopt;
    return number;
}

QList<SummaryRow> allocate(const QList<ImportFileRow>& ticked, const ImportOptions& options, const CartStore& store)
{
    QList<SummaryRow> rows;
    // The initial cart is read once. After each row, 'current' moves past the cart just given:
    // starting at 100 with cart 100 free gives 100, and the next search starts at
    // CartStore::nextCartNumber(100).
    int current = CartStore::cartNumberFromText(options.initialCart);
    for (const ImportFileRow& file : ticked) {
        SummaryRow row = summaryOf(file);
        if (options.sequential) {
            // Once no cart is found, 'current' becomes 0, and every later row gets cart 0 as well.
            const int cart = current > 0 ? store.firstCart(current, !options.overwrite) : 0;
            row.cart = cart;
            current = cart > 0 ? CartStore::nextCartNumber(cart) : 0;
        } else if (const std::optional<int> number = numberFromName(file.fileName, options.numberFromDigits)) {
            // A duration below 0 is read as an empty cart; a cart holding audio is given only when
            // overwrite is on. Two rows whose names give the same number both get that cart here.
            // A name that gives no number leaves the row at cart 0.
            const bool holdsAudio = store.duration(*number) >= 0;
            row.cart = holdsAudio && !options.overwrite ? 0 : *number;
        }
        rows << row;
    }
    return rows;
}

}  // namespace ImportPlan
