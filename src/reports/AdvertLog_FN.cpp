#include "reports/AdvertLog_FN.h"

#include "components/DayNumber.h"
#include "core/CodePage.h"
#include "core/NearestLetters.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace AdvertLog_FN {

namespace {

const QByteArray kSeparator = QByteArrayLiteral("|");

bool breaksFields(QChar c) { return c == u'|' || c == u'\r' || c == u'\n'; }

// A text that cannot start another field or line: a "|" or a line break (CR LF as one)
// becomes a space.
QString fieldText(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), breaksFields))
        return text;
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue;
        clean += breaksFields(c) ? QChar(u' ') : c;
    }
    return clean;
}

// The code pages of one byte a character, in which a text's width in characters is its
// width in bytes (the East Asian ones have characters of two).
bool singleByteCodePage()
{
    static const QStringList doubleByte{QStringLiteral("932"), QStringLiteral("936"), QStringLiteral("949"),
                                        QStringLiteral("950")};
    return !doubleByte.contains(CodePage::current());
}

// A text field appended to a line in characters, cut or padded to its width.
void appendLeftAligned(QString& out, const QString& text, int width)
{
    const qsizetype start = out.size();
    for (qsizetype i = 0; i < text.size() && out.size() - start < width; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue;
        out += breaksFields(c) ? QChar(u' ') : c;
    }
    out.resize(start + width, u' ');
}

// A number appended right-aligned, whole even when wider than its field.
void appendRightAligned(QString& out, qint64 number, int width)
{
    char16_t digits[24];
    int length = 0;
    const bool negative = number < 0;
    quint64 rest = negative ? quint64(-(number + 1)) + 1 : quint64(number);
    do {
        digits[length++] = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (negative)
        digits[length++] = u'-';
    if (length < width)
        out.resize(out.size() + (width - length), u' ');
    while (length)
        out += QChar(digits[--length]);
}

// A line in characters: the same as its bytes where every character is one byte.
void appendLineText(QString& out, const ReconciliationSettings& settings, const ReconciliationLine& line)
{
    appendLeftAligned(out, line.time, TimeWidth);
    out += u'|';
    appendLeftAligned(out, settings.stationCode, StationCodeWidth);
    out += u'|';
    appendRightAligned(out, line.cart, CartWidth);
    out += u'|';
    appendLeftAligned(out, line.description, DescriptionWidth);
    out += u'|';
    appendRightAligned(out, std::llround(line.playedSeconds), PlayedWidth);
    out += u'|';
    out += fieldText(line.reference);
    out += QStringLiteral("\r\n");
}

// Lays out a line straight into bytes when its texts are ASCII, which the single-byte code
// pages write as it stands, so nothing is converted; the same bytes as appendLineText's line
// converted. False, with nothing appended, when a text holds another character.
class AsciiLine {
public:
    explicit AsciiLine(QByteArray& out) : m_out(out), m_start(out.size()) {}

    bool append(const ReconciliationSettings& settings, const ReconciliationLine& line)
    {
        // The widest a line can be: its fixed fields, the numbers' 20 digits and the reference.
        m_out.resize(m_start + 128 + line.reference.size());
        m_at = m_out.data() + m_start;
        const bool ascii = padded(line.time, TimeWidth) && separator() && padded(settings.stationCode, StationCodeWidth) &&
                           separator() && number(line.cart, CartWidth) && separator() &&
                           padded(line.description, DescriptionWidth) && separator() &&
                           number(std::llround(line.playedSeconds), PlayedWidth) && separator() &&
                           padded(line.reference, -1);
        if (!ascii) {
            m_out.truncate(m_start);
            return false;
        }
        *m_at++ = '\r';
        *m_at++ = '\n';
        m_out.truncate(m_at - m_out.constData());
        return true;
    }

private:
    bool separator()
    {
        *m_at++ = '|';
        return true;
    }

    // A text cut and padded to 'width' characters (a negative width: the whole text, unpadded),
    // a "|" or line break written as a space, CR LF as one.
    bool padded(const QString& text, int width)
    {
        const char16_t* c = reinterpret_cast<const char16_t*>(text.constData());
        const char16_t* end = c + text.size();
        char* const start = m_at;
        for (; c != end && (width < 0 || m_at - start < width); ++c) {
            if (*c >= 0x80)
                return false;
            if (*c == u'\r' && c + 1 != end && c[1] == u'\n')
                continue;
            *m_at++ = breaksFields(QChar(*c)) ? ' ' : char(*c);
        }
        while (m_at - start < width)
            *m_at++ = ' ';
        return true;
    }

    // A number right-aligned, whole even when wider than its field.
    bool number(qint64 value, int width)
    {
        char digits[24];
        int length = 0;
        const bool negative = value < 0;
        quint64 rest = negative ? quint64(-(value + 1)) + 1 : quint64(value);
        do {
            digits[length++] = char('0' + rest % 10);
            rest /= 10;
        } while (rest);
        if (negative)
            digits[length++] = '-';
        for (int pad = length; pad < width; ++pad)
            *m_at++ = ' ';
        while (length)
            *m_at++ = digits[--length];
        return true;
    }

    QByteArray& m_out;
    const qsizetype m_start;
    char* m_at = nullptr;
};

// The text in the code page, at most 'width' bytes: whole characters only, so a double-byte
// character that would not fit is left out whole.
QByteArray fittedText(const QString& text, int width)
{
    const QByteArray all = NearestLetters::encode(text);
    if (all.size() <= width)
        return all;
    QByteArray fitted;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = NearestLetters::encode(QStringView(text).mid(i, length));
        if (fitted.size() + character.size() > width)
            break;
        fitted += character;
        i += length;
    }
    return fitted;
}

QByteArray leftAligned(const QString& text, int width)
{
    QByteArray bytes = fittedText(fieldText(text), width);
    return bytes + QByteArray(width - bytes.size(), ' ');
}

QByteArray rightAligned(qint64 number, int width)
{
    const QByteArray digits = QByteArray::number(number);
    return QByteArray(std::max<qsizetype>(0, width - digits.size()), ' ') + digits;
}

}  // namespace

QString fileName(const ReconciliationSettings& settings, int day)
{
    const QString date = settings.dateFormat.isEmpty()
                             ? QString()
                             : DayNumber::toDate(day).toString(settings.dateFormat);
    return settings.filePrefix + date + QStringLiteral(".REC");
}

QString filePath(const ReconciliationSettings& settings, int day)
{
    return settings.folder + QLatin1Char('/') + fileName(settings, day);
}

QString nameRefusal(const ReconciliationSettings& settings, int day)
{
    if (!fileName(settings, day).contains(QLatin1Char('/')))
        return {};
    return QStringLiteral("The reconciliation file name '%1' holds the '/' character; change the file prefix "
                          "or the date format in the station's reconciliation settings.")
        .arg(fileName(settings, day));
}

QByteArray lineBytes(const ReconciliationSettings& settings, const ReconciliationLine& line)
{
    QByteArray bytes;
    bytes.reserve(96);
    bytes += leftAligned(line.time, TimeWidth) + kSeparator;
    bytes += leftAligned(settings.stationCode, StationCodeWidth) + kSeparator;
    bytes += rightAligned(line.cart, CartWidth) + kSeparator;
    bytes += leftAligned(line.description, DescriptionWidth) + kSeparator;
    bytes += rightAligned(std::llround(line.playedSeconds), PlayedWidth) + kSeparator;
    bytes += NearestLetters::encode(fieldText(line.reference));
    bytes += "\r\n";
    return bytes;
}

QByteArray fileBytes(const ReconciliationSettings& settings, const QList<ReconciliationLine>& lines)
{
    QByteArray bytes;
    if (!singleByteCodePage()) {
        for (const ReconciliationLine& line : lines)
            bytes += lineBytes(settings, line);
        return bytes;
    }
    // Converting costs more than laying out: ASCII lines are laid out as bytes, and only a
    // line with other characters is converted; one of a character of another width is laid
    // out byte by byte.
    bytes.reserve(lines.size() * 90);
    QString text;
    for (const ReconciliationLine& line : lines) {
        if (AsciiLine(bytes).append(settings, line))
            continue;
        text.clear();
        appendLineText(text, settings, line);
        const QByteArray converted = NearestLetters::encode(text);
        bytes += converted.size() == text.size() ? converted : lineBytes(settings, line);
    }
    return bytes;
}

}  // namespace AdvertLog_FN
