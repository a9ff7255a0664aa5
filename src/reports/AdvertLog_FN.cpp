#include "reports/AdvertLog_FN.h"

#include "components/DayNumber.h"
#include "core/CodePage.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace AdvertLog_FN {

namespace {

const QByteArray kSeparator = QByteArrayLiteral("|");

// A text that cannot start another field or line.
QString fieldText(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\r\n|]"));
    QString clean = text;
    clean.replace(breaks, QStringLiteral(" "));
    return clean;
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

}  // namespace AdvertLog_FN
