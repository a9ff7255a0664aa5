#include "core/TextFiles.h"

#include <QIODevice>

namespace brGeneral {

QString ReadTextLine(QIODevice* file)
{
    if (!file || !file->isOpen() || !file->isReadable() || file->atEnd())
        return {};
    // A byte at a time, so the file is left exactly after this line's terminator.
    QByteArray line;
    char byte = 0;
    while (file->getChar(&byte)) {
        if (byte == '\n')
            break;
        if (byte != '\r')
            line += byte;
    }
    return QString::fromLatin1(line);
}

void CopyTextToBytes(QByteArray& bytes, const QString& text)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i >= text.size()) {
            bytes[i] = '\0';
            continue;
        }
        const char16_t code = text.at(i).unicode();
        bytes[i] = code <= 0xFF ? char(code) : '?';
    }
}

}  // namespace brGeneral
