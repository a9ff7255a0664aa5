#include "editor/CopyrightCodes.h"

#include <algorithm>
#include <cmath>

namespace CopyrightCodes {

QStringList entries()
{
    return {QStringLiteral("<Not Specified>"), QStringLiteral("C - Commercial"), QStringLiteral("D - Disc"),
            QStringLiteral("L - Live/Local"),  QStringLiteral("P - Promo"),      QStringLiteral("S - Station Ident")};
}

int indexOfCode(const QString& storedCode)
{
    const QStringList list = entries();
    // The search starts at 1, so a stored "<" or an unknown code falls through to index 0.
    for (int i = 1; i < list.size(); ++i) {
        if (list.at(i).left(1).compare(storedCode, Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

QString codeOfEntry(const QString& entryText)
{
    return entryText.left(1);
}

QString codeOfIndex(int index)
{
    const QStringList list = entries();
    if (index < 0 || index >= list.size())
        return {};
    return codeOfEntry(list.at(index));
}

QString copyMusicTitle(const QString& line1)
{
    return line1.trimmed();
}

QString copyProductTitle(const QString& line1)
{
    return line1.trimmed();
}

QString copyPerformer(const QString& line2, const QString& line3, const QString& current)
{
    const QString second = line2.trimmed();
    const QString third = line3.trimmed();
    if (!second.isEmpty())
        return third.isEmpty() ? second : second + QStringLiteral(" / ") + third;
    if (!third.isEmpty())
        return third;
    return current;
}

QString copyTotalDuration(double lengthSeconds)
{
    // Written as a negation so that NaN also gives "0".
    if (!(lengthSeconds > 0))
        return QStringLiteral("0");
    // Lengths past any real audio are held at the largest whole number a double keeps exactly.
    constexpr double largest = 9007199254740992.0;
    return QString::number(qint64(std::floor(std::min(lengthSeconds, largest))));
}

}  // namespace CopyrightCodes
