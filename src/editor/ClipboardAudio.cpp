/*
 * Moves audio clips between the editor and the system clipboard. contentsFor writes the clip to a
 * temporary WAV file, then either puts that file's address on the clipboard or reads its bytes in
 * and removes the file. fileIn goes the other way: it writes clipboard WAV bytes back to a
 * temporary file, or takes the first local file address.
 */
#include "editor/ClipboardAudio.h"

#include "core/TempFile.h"
#include "editor/AudioDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace ClipboardAudio {

namespace {

const QString kWavType = QStringLiteral("audio/wav");
// The older name some programs still use.
const QString kWavTypeOld = QStringLiteral("audio/x-wav");

}  // namespace

std::unique_ptr<QMimeData> contentsFor(const AudioVersion& clip, QString& error, qint64 inlineLimit)
{
    const QString file = brGeneral::GetTempFile({}, QStringLiteral("wav"));
    if (file.isEmpty()) {
        error = QStringLiteral("no temporary file could be made");
        return nullptr;
    }
    if (!AudioDocument::writeWav(clip, file, &error)) {
        QFile::remove(file);
        return nullptr;
    }
    auto contents = std::make_unique<QMimeData>();
    // A file over the limit is not removed, because the clipboard holds only its address and the
    // file must outlive this call.
    if (QFileInfo(file).size() > inlineLimit) {
        // Left in the temporary folder for whichever program pastes it.
        contents->setUrls({QUrl::fromLocalFile(file)});
        return contents;
    }
    QFile wav(file);
    if (!wav.open(QIODevice::ReadOnly)) {
        error = wav.errorString();
        QFile::remove(file);
        return nullptr;
    }
    const QByteArray bytes = wav.readAll();
    wav.close();
    QFile::remove(file);
    // The same bytes go under both type names, so a program that knows either name can paste them.
    contents->setData(kWavType, bytes);
    contents->setData(kWavTypeOld, bytes);
    return contents;
}

QString fileIn(const QMimeData& contents, QString& written)
{
    written.clear();
    // WAV bytes win over file addresses, and the first of the two type names present is used.
    for (const QString& type : {kWavType, kWavTypeOld}) {
        if (!contents.hasFormat(type))
            continue;
        const QString file = brGeneral::GetTempFile({}, QStringLiteral("wav"));
        QFile out(file);
        // On any failure the partial file is removed and nothing is returned, with 'written' still
        // empty.
        if (file.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(contents.data(type)) < 0) {
            QFile::remove(file);
            return {};
        }
        written = file;
        return file;
    }
    for (const QUrl& url : contents.urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

}  // namespace ClipboardAudio
