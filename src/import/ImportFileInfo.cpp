/*
 * Builds the row the import list shows for one file: its length as text and seconds, a settings
 * string (raw) holding the file name and any tags found, and a problem text when it cannot be
 * read. read picks a reader by extension, compressed formats through the codec's duration and tag
 * readers, WAV through its header and cart and bext chunks, zip left unread, then lets a companion
 * CSV override title, artist and album and supply the intro end. acceptedFilesOf lists a folder's
 * accepted files in natural order.
 */
#include "import/ImportFileInfo.h"

#include "core/SettingsString.h"
#include "components/MultimediaAPI.h"
#include "components/MultimediaNCTAdditions.h"
#include "components/codec/AudioCodecTags.h"
#include "import/CompanionCsv.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

using SettingsString::WriteSettingValue;

bool ImportFileRow::isTransport() const { return extension() == QLatin1String("zip"); }

QString ImportFileRow::extension() const { return QFileInfo(fileName).suffix().toLower(); }

QString ImportTiming::text(double seconds)
{
    // Rounds to hundredths and clamps negatives to zero: 83.456 s is 8346 hundredths, shown
    // "00:01:23.46". Hours are not wrapped, so they can pass two digits.
    const qint64 hundredths = qint64(std::max(0.0, seconds) * 100.0 + 0.5);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hundredths / 360000, 2, 10, QLatin1Char('0'))
        .arg(hundredths / 6000 % 60, 2, 10, QLatin1Char('0'))
        .arg(hundredths / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

namespace ImportFileInfo {

namespace {

const QStringList kCompressed{QStringLiteral("mp2"), QStringLiteral("mp3"), QStringLiteral("ogg"), QStringLiteral("wma"),
                              QStringLiteral("flac")};

// Writes a value only when it is not empty. The settings string drops any double quote, so a
// tag can never end its value early and set another name.
void store(QString& raw, const char* name, const QString& value)
{
    const QString clean = value.trimmed();
    if (!clean.isEmpty())
        raw = WriteSettingValue(raw, QString::fromLatin1(name), clean);
}

void readCompressed(ImportFileRow& row, QString& title, QString& artist, QString& album)
{
    const double seconds = MultimediaNCTAdditions::GetAudioFileDurationNCT(row.fileName);
    // A negative duration marks an unreadable file; tags are then not read, so only a companion
    // CSV can give this row a title, artist or album.
    if (seconds < 0) {
        row.problem = QStringLiteral("it is not a readable audio file");
        return;
    }
    row.seconds = seconds;
    row.length = ImportTiming::text(seconds);
    AudioCodecTags::Properties tags;
    // A file without readable tags keeps the length just set.
    if (!AudioCodecTags::read(row.fileName, tags))
        return;
    title = cleanTagValue(tags.value(QStringLiteral("TITLE")));
    artist = cleanTagValue(tags.value(QStringLiteral("ARTIST")));
    album = cleanTagValue(tags.value(QStringLiteral("ALBUM")));
}

void readWav(ImportFileRow& row)
{
    MultimediaAPI::WaveFormatEx format;
    quint32 dataLength = 0;
    // A header with a zero byte rate is refused like one that failed to read.
    if (MultimediaAPI::ReadWaveHeader(row.fileName, format, dataLength) != 0 || format.nAvgBytesPerSec == 0) {
        row.problem = QStringLiteral("it is not a readable WAV file");
        return;
    }
    MultimediaAPI::CartChunkInfo cart;
    QString tagText;
    // Cart and bext texts go into raw under their own names; for WAV the item's title, artist and
    // album come only from a companion CSV.
    if (MultimediaAPI::ReadCartChunk(row.fileName, cart, tagText)) {
        store(row.raw, "CartChunkTitle", cleanTagValue({cart.Title}));
        store(row.raw, "CartChunkArtist", cleanTagValue({cart.Artist}));
    }
    MultimediaAPI::BextChunkInfo bext;
    QString history;
    if (MultimediaAPI::ReadBextChunk(row.fileName, bext, history)) {
        store(row.raw, "BextChunkDescription", cleanTagValue({bext.Description}));
        store(row.raw, "BextChunkOriginator", cleanTagValue({bext.Originator}));
    }
    row.seconds = MultimediaAPI::GetWaveDuration(row.fileName);
    row.length = ImportTiming::text(row.seconds);
}

}  // namespace

const QStringList& acceptedExtensions()
{
    static const QStringList extensions{QStringLiteral("wav"), QStringLiteral("mp2"),  QStringLiteral("mp3"),
                                        QStringLiteral("ogg"), QStringLiteral("wma"),  QStringLiteral("flac"),
                                        QStringLiteral("zip")};
    return extensions;
}

bool isAccepted(const QString& path) { return acceptedExtensions().contains(QFileInfo(path).suffix().toLower()); }

QString cleanTagValue(const QStringList& values)
{
    QStringList parts;
    QStringList pieces;
    // A NUL inside a value separates several values (ID3 frames keep lists that way).
    for (const QString& value : values)
        pieces << value.split(QChar(u'\0'));
    for (const QString& value : std::as_const(pieces)) {
        QString clean;
        clean.reserve(value.size());
        for (const QChar c : value)
            if (c.category() != QChar::Other_Control)
                clean += c;
        // A text that ends at a NUL on disk may come back with blanks after it.
        clean = clean.trimmed();
        if (!clean.isEmpty())
            parts << clean;
    }
    // Pieces left empty are dropped, so {"Rock\0Pop", " "} gives "Rock; Pop".
    return parts.join(QStringLiteral("; "));
}

ImportFileRow read(const QString& path)
{
    ImportFileRow row;
    row.fileName = path;
    row.key = QStringLiteral("f") + path;
    row.raw = WriteSettingValue({}, QStringLiteral("FileName"), path);
    const QFileInfo info(path);
    // An unreadable path returns at once with only FileName in raw and no length.
    if (!info.isFile() || !info.isReadable()) {
        row.problem = QStringLiteral("the file cannot be found or read");
        return row;
    }
    const QString extension = row.extension();
    QString title, artist, album;
    // Extensions outside these three branches are not read at all, though a companion CSV can
    // still name them.
    if (extension == QLatin1String("zip")) {
        row.length = QStringLiteral("...");
    } else if (kCompressed.contains(extension)) {
        readCompressed(row, title, artist, album);
    } else if (extension == QLatin1String("wav")) {
        readWav(row);
    }
    if (const std::optional<CompanionCsv> csv = CompanionCsv::readFor(path)) {
        if (!csv->title.isEmpty())
            title = csv->title;
        if (!csv->artist.isEmpty())
            artist = csv->artist;
        if (!csv->album.isEmpty())
            album = csv->album;
        // The intro end is kept only when strictly between zero and the file's length, so an intro
        // at or past the end is dropped.
        if (csv->intro && *csv->intro > 0 && *csv->intro < row.seconds)
            row.introEnd = float(*csv->intro);
    }
    // Written after the CSV merge, so a non-empty CSV value replaces the file's own tag while an
    // empty one leaves it.
    store(row.raw, "ItemTitle", title);
    store(row.raw, "ItemArtist", artist);
    store(row.raw, "ItemAlbum", album);
    return row;
}

QStringList acceptedFilesOf(const QString& folder)
{
    QStringList files;
    // Only plain files directly in the folder; hidden files and subfolders are left out.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries)
        if (isAccepted(entry.fileName()))
            files << entry.absoluteFilePath();
    // Re-sorts with numeric collation so "Track 2" comes before "Track 10", which plain name order
    // would reverse.
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(files.begin(), files.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return files;
}

}  // namespace ImportFileInfo
