#include "editor/DeviceCopy.h"

#include <QFileDevice>
#include <QIODevice>

#include <vector>

namespace DeviceCopy {

namespace {

constexpr qint64 BlockSize = 1 << 20;

// "The audio could not be read from 'file': reason", the file's name left out when the
// device has none.
QString failure(const QString& what, const QString& preposition, const QIODevice& device)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    const QString name = file && !file->fileName().isEmpty()
                             ? u' ' + preposition + QStringLiteral(" '") + file->fileName() + u'\''
                             : QString();
    const QString reason = device.errorString();
    return QStringLiteral("The audio could not be ") + what + name + QStringLiteral(": ") +
           (reason.isEmpty() ? QStringLiteral("no reason was given") : reason);
}

}  // namespace

bool copyAll(QIODevice& from, QIODevice& to, QString& error)
{
    std::vector<char> block(BlockSize);
    while (!from.atEnd()) {
        const qint64 got = from.read(block.data(), BlockSize);
        if (got <= 0) {
            // Nothing read short of the end: reading again would give nothing again.
            error = failure(QStringLiteral("read"), QStringLiteral("from"), from);
            return false;
        }
        for (qint64 written = 0; written < got;) {
            const qint64 put = to.write(block.data() + written, got - written);
            if (put <= 0) {
                error = failure(QStringLiteral("written"), QStringLiteral("to"), to);
                return false;
            }
            written += put;
        }
    }
    return true;
}

}  // namespace DeviceCopy
