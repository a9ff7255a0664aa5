#pragma once

#include <QString>

class QIODevice;

namespace DeviceCopy {

// Copies everything left in 'from' to 'to', in blocks. A read or write that fails stops
// the copy at once with false and 'error' saying which side failed and why; a source that
// stops giving data before its end counts as a failed read.
bool copyAll(QIODevice& from, QIODevice& to, QString& error);

}  // namespace DeviceCopy
