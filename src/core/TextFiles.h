#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace brGeneral {

// The next line of a file open for reading, read a byte at a time: a carriage return is
// dropped, a line feed ends the line and is not returned, the end of the file ends the
// line. No file, a file not open, a read error or a file already at its end give "".
QString ReadTextLine(QIODevice* file);

// Fills every byte of 'bytes' with the character codes of 'text' in order, and with 0
// past the end of the text. The array keeps its size.
void CopyTextToBytes(QByteArray& bytes, const QString& text);

}  // namespace brGeneral
