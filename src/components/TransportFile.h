#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// A cart's transport file: a ZIP archive that carries one cart from station to station.
// It holds a document of every field of the cart record ("cart.json"), the cart's audio
// ("audio.<ext>") when it has any, and its pictures ("picture-<n>.<ext>", in order).
//
// Archives come from outside, so reading checks every entry before anything is written:
// only the names above are accepted (no folders, no absolute paths, no ".."), no links, no
// encryption, each kind of entry has a size limit, and every extracted entry must be
// exactly the size it declares.
namespace TransportFile {

inline const QString kDocumentEntry = QStringLiteral("cart.json");
constexpr qint64 kMaxDocumentBytes = qint64(1) << 20;  // 1 MiB
constexpr qint64 kMaxAudioBytes = qint64(2) << 30;     // 2 GiB
constexpr qint64 kMaxPictureBytes = qint64(32) << 20;  // 32 MiB
constexpr int kMaxPictures = 10;

// One file inside the archive and where it is (or is to be) on disk.
struct Entry {
    QString name;  // name inside the archive
    QString file;  // path on disk
};

// The archive name for the audio or for picture n (from 1), keeping the original file's
// extension when it is a plain one (letters and digits, at most 8), lower case.
QString audioEntryName(const QString& originalFile);
QString pictureEntryName(int number, const QString& originalFile);

// Whether an archive name is one a transport file may hold.
bool isAcceptedEntryName(const QString& name);

// Writes the archive: the document and every file entry. The archive is built in a
// temporary file beside 'target' and renamed over it only when complete, so a failure
// leaves any earlier file at 'target' as it was. False with 'error' set on failure.
bool write(const QString& target, const QJsonObject& document, const QList<Entry>& files, QString& error);

// What a checked archive gave: its document and its file entries, each extracted into a
// new temporary file of 'folder' (entry.file). The caller renames or removes them.
struct Unpacked {
    QJsonObject document;
    QString audioEntry;        // archive name of the audio; empty when none
    QString audioFile;         // its extracted temporary file
    QList<Entry> pictures;     // in picture order
};

// Checks the whole archive, then reads the document and extracts the audio and pictures
// into temporary files in 'folder'. On failure nothing is left behind and 'error' says
// why. Removes the files of a previous Unpacked through discard().
bool read(const QString& source, const QString& folder, Unpacked& out, QString& error);

// Removes the temporary files an Unpacked still names.
void discard(Unpacked& unpacked);

}  // namespace TransportFile
