#include "reports/AdvertLog_FN.h"

#include "components/DayNumber.h"
#include "core/CodePage.h"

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

// A line in characters: the same as its bytes where every character is one byte.
QString lineText(const ReconciliationSettings& settings, const ReconciliationLine& line)
{
    const auto left = [](const QString& text, int width) { return fieldText(text).left(width).leftJustified(width); };
    const auto right = [](qint64 number, int width) { return QString::number(number).rightJustified(width); };
    QString text;
    text.reserve(96 + line.reference.size());
    text += left(line.time, TimeWidth) + u'|' + left(settings.stationCode, StationCodeWidth) + u'|' +
            right(line.cart, CartWidth) + u'|' + left(line.description, DescriptionWidth) + u'|' +
            right(std::llround(line.playedSeconds), PlayedWidth) + u'|' + fieldText(line.reference) +
            QStringLiteral("\r\n");
    return text;
}

// The text in the code page, at most 'width' bytes: whole characters only, so a double-byte
// character that would not fit is left out whole.
QByteArray fittedText(const QString& text, int width)
{
    const QByteArray all = CodePage::encode(text);
    if (all.size() <= width)
        return all;
    QByteArray fitted;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = CodePage::encode(QStringView(text).mid(i, length));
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
    bytes += CodePage::encode(fieldText(line.reference));
    bytes += "\r\n";
    return bytes;
}

QByteArray fileBytes(const ReconciliationSettings& settings, const QList<ReconciliationLine>& lines)
{
    // Converting costs more than laying out, so a file of single-byte text is converted
    // once; a text with a character of another width is laid out byte by byte.
    if (singleByteCodePage()) {
        QString text;
        for (const ReconciliationLine& line : lines)
            text += lineText(settings, line);
        QByteArray bytes = CodePage::encode(text);
        if (bytes.size() == text.size())
            return bytes;
    }
    QByteArray bytes;
    for (const ReconciliationLine& line : lines)
        bytes += lineBytes(settings, line);
    return bytes;
}

}  // namespace AdvertLog_FN
