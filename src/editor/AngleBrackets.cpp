#include "editor/AngleBrackets.h"

#include <algorithm>

namespace AngleBrackets {

namespace {

bool isAngleBracket(QChar c) { return c == u'<' || c == u'>'; }

}  // namespace

QString removeFromInserted(const QString& before, const QString& after)
{
    // An edit replaces one stretch of the text: what it kept is the common start and the
    // common end; the rest of the new text is what it inserted.
    const qsizetype longest = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < longest && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < longest - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    QString inserted = after.mid(head, after.size() - head - tail);
    inserted.removeIf(isAngleBracket);
    return after.left(head) + inserted + after.right(tail);
}

}  // namespace AngleBrackets
