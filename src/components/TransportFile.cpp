/*
 * Writes and reads transport files: ZIP archives that hold one JSON document of cart details, an
 * optional audio entry, and numbered picture entries. write checks every name and size before
 * creating anything, then builds the archive with libzip and stores the media uncompressed. read
 * opens the archive with libzip's consistency check and judges every entry without reading it:
 * name, path, file type, encryption, compression method and declared size. It then reads the
 * document into memory and extracts the audio and pictures into temporary files in the given
 * folder. Any failure in read removes the files it has extracted so far and leaves the result
 * empty.
 */
#include "components/TransportFile.h"

#include "components/WorkFiles.h"

#include "core/DiagnosticLog.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace TransportFile {

namespace {

using brGeneral::WriteDebugLine;

// Matches "audio" with an optional lower-case suffix of 1 to 8 letters or digits. For example,
// "audio.wav" matches and "audio.WAV" does not.
const QRegularExpression kAudioName(QStringLiteral("^audio(\\.[a-z0-9]{1,8})?$"));
// Captures the picture number as one or two digits. For example, "picture-3.jpg" captures 3. The
// allowed range is checked separately.
const QRegularExpression kPictureName(QStringLiteral("^picture-([0-9]{1,2})(\\.[a-z0-9]{1,8})?$"));
const QRegularExpression kPlainSuffix(QStringLiteral("^[a-z0-9]{1,8}$"));

// zip_discard frees the archive without writing anything. Every early return therefore drops a
// half-built archive, and the success path releases the pointer after zip_close.
struct ZipCloser {
    void operator()(zip_t* archive) const
    {
        if (archive)
            zip_discard(archive);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* file) const
    {
        if (file)
            zip_fclose(file);
    }
};

// Turns a code from zip_open into text. The zip_error_t must be finalised to free what strerror
// allocates.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString archiveErrorText(zip_t* archive) { return QString::fromUtf8(zip_error_strerror(zip_get_error(archive))); }

// The suffix is lower-cased and dropped unless it is plain. For example, "Song.MP3" gives "mp3",
// while "x.tar-gz" gives an empty suffix because of the hyphen.
QString suffixOf(const QString& file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    return kPlainSuffix.match(suffix).hasMatch() ? suffix : QString();
}

// For example, "audio" with "Song.MP3" gives "audio.mp3", and with a file that has no plain suffix
// it gives just "audio". Names made this way match kAudioName or kPictureName.
QString withSuffix(const QString& base, const QString& originalFile)
{
    const QString suffix = suffixOf(originalFile);
    return suffix.isEmpty() ? base : base + '.' + suffix;
}

enum class Kind { Document, Audio, Picture };

struct CheckedEntry {
    zip_uint64_t index = 0;
    QString name;
    Kind kind = Kind::Document;
    int pictureNumber = 0;
    // The uncompressed size declared in the entry's header. readEntry checks the actual content
    // against it.
    qint64 size = 0;
};

qint64 limitFor(Kind kind)
{
    switch (kind) {
    case Kind::Document:
        return kMaxDocumentBytes;
    case Kind::Audio:
        return kMaxAudioBytes;
    case Kind::Picture:
        return kMaxPictureBytes;
    }
    return 0;
}

// Everything about one entry that can be judged without reading it.
std::optional<CheckedEntry> checkEntry(zip_t* archive, zip_uint64_t index, QString& error)
{
    zip_stat_t st;
    zip_stat_init(&st);
    // ZIP_FL_ENC_RAW takes the name's bytes as stored, and they are read as UTF-8 below. Without a
    // name or a size, the entry cannot be judged.
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
        || !(st.valid & ZIP_STAT_SIZE)) {
        error = QStringLiteral("an entry could not be read (%1)").arg(archiveErrorText(archive));
        return std::nullopt;
    }
    const QString name = QString::fromUtf8(st.name);
    // Rejects names that start with a slash or backslash, and drive-letter names such as "C:x".
    if (name.startsWith('/') || name.startsWith('\\') || (name.size() > 1 && name.at(1) == ':')) {
        error = QStringLiteral("it holds an entry with an absolute path ('%1')").arg(name);
        return std::nullopt;
    }
    // Backslashes are turned into slashes first, so a name like "a\..\b" is caught too.
    const QStringList parts = QString(name).replace('\\', '/').split('/');
    if (parts.contains(QStringLiteral(".."))) {
        error = QStringLiteral("it holds an entry that leads out of its folder ('%1')").arg(name);
        return std::nullopt;
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // The Unix st_mode is in the high 16 bits of the external attributes. It is judged only for
    // entries recorded by Unix. A mode of 0, meaning none recorded, passes.
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
        const mode_t mode = mode_t(attributes >> 16);
        if (S_ISLNK(mode)) {
            error = QStringLiteral("it holds a link ('%1')").arg(name);
            return std::nullopt;
        }
        if (mode != 0 && !S_ISREG(mode)) {
            error = QStringLiteral("it holds an entry that is not a plain file ('%1')").arg(name);
            return std::nullopt;
        }
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        error = QStringLiteral("it holds an encrypted entry ('%1')").arg(name);
        return std::nullopt;
    }
    // Flag 0 asks whether libzip can decompress this method.
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)) {
        error = QStringLiteral("it holds an entry compressed in an unknown way ('%1')").arg(name);
        return std::nullopt;
    }

    CheckedEntry entry;
    entry.index = index;
    entry.name = name;
    // Any name outside the three accepted forms is refused. For example, a folder entry "pics/"
    // matches none of them.
    if (name == kDocumentEntry) {
        entry.kind = Kind::Document;
    } else if (kAudioName.match(name).hasMatch()) {
        entry.kind = Kind::Audio;
    } else if (const auto m = kPictureName.match(name); m.hasMatch()) {
        entry.kind = Kind::Picture;
        entry.pictureNumber = m.captured(1).toInt();
        // With "picture-0", or a number above kMaxPictures, the whole file is refused rather than
        // that picture being skipped.
        if (entry.pictureNumber < 1 || entry.pictureNumber > kMaxPictures) {
            error = QStringLiteral("it holds a picture beyond the %1 a cart keeps ('%2')").arg(kMaxPictures).arg(name);
            return std::nullopt;
        }
    } else {
        error = QStringLiteral("it holds an entry a transport file does not have ('%1')").arg(name);
        return std::nullopt;
    }
    // This limit applies to the declared size. readEntry then makes sure the real content is no
    // larger.
    if (st.size > zip_uint64_t(limitFor(entry.kind))) {
        error = QStringLiteral("its entry '%1' declares %2 bytes, more than the %3 allowed")
                    .arg(name)
                    .arg(st.size)
                    .arg(limitFor(entry.kind));
        return std::nullopt;
    }
    entry.size = qint64(st.size);
    return entry;
}

// Reads one entry through 'sink', refusing any entry whose content is not exactly the size
// it declared (a lying header must not get more written than was checked).
template <typename Sink>
bool readEntry(zip_t* archive, const CheckedEntry& entry, Sink&& sink, QString& error)
{
    // The unique_ptr closes the entry on every return from this function.
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, entry.index, 0));
    if (!file) {
        error = QStringLiteral("its entry '%1' could not be opened (%2)").arg(entry.name, archiveErrorText(archive));
        return false;
    }
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0) {
            error = QStringLiteral("its entry '%1' is damaged (%2)")
                        .arg(entry.name, QString::fromUtf8(zip_error_strerror(zip_file_get_error(file.get()))));
            return false;
        }
        if (got == 0)
            break;
        total += got;
        // The check comes before the sink call. If an entry declares 100 bytes but its first chunk
        // holds 150, it is refused and none of that chunk reaches the sink.
        if (total > entry.size) {
            error = QStringLiteral("its entry '%1' holds more than the %2 bytes it declares").arg(entry.name).arg(entry.size);
            return false;
        }
        if (!sink(buffer.constData(), qint64(got))) {
            error = QStringLiteral("its entry '%1' could not be written out").arg(entry.name);
            return false;
        }
    }
    // Content shorter than declared is refused as well, so a truncated entry never counts as read.
    if (total != entry.size) {
        error = QStringLiteral("its entry '%1' holds %2 bytes instead of the %3 it declares")
                    .arg(entry.name)
                    .arg(total)
                    .arg(entry.size);
        return false;
    }
    return true;
}

// Extracts an entry into a new temporary file of 'folder'; answers its path, empty on failure.
QString extractEntry(zip_t* archive, const CheckedEntry& entry, const QString& folder, QString& error)
{
    // A name from WorkFiles::create. An empty name means no file could be made.
    const QString temp = WorkFiles::create(folder, QStringLiteral("TMP"));
    if (temp.isEmpty()) {
        error = QStringLiteral("no temporary file could be made in '%1'").arg(folder);
        return {};
    }
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("the temporary file '%1' could not be written (%2)").arg(temp, out.errorString());
        QFile::remove(temp);
        return {};
    }
    const bool ok = readEntry(
        archive, entry, [&out](const char* data, qint64 size) { return out.write(data, size) == size; }, error);
    const bool flushed = ok && out.flush();
    out.close();
    if (!ok || !flushed) {
        // The error is replaced only when readEntry succeeded and the flush failed, so readEntry's
        // more specific message is kept.
        if (ok)
            error = QStringLiteral("the temporary file '%1' could not be written (%2)").arg(temp, out.errorString());
        // The partly written temporary file is removed on every failure.
        QFile::remove(temp);
        return {};
    }
    return temp;
}

}  // namespace

QString audioEntryName(const QString& originalFile) { return withSuffix(QStringLiteral("audio"), originalFile); }

QString pictureEntryName(int number, const QString& originalFile)
{
    return withSuffix(QStringLiteral("picture-%1").arg(number), originalFile);
}

// Follows the same naming rules that checkEntry applies when reading, including the picture number
// range.
bool isAcceptedEntryName(const QString& name)
{
    if (name == kDocumentEntry || kAudioName.match(name).hasMatch())
        return true;
    const auto m = kPictureName.match(name);
    return m.hasMatch() && m.captured(1).toInt() >= 1 && m.captured(1).toInt() <= kMaxPictures;
}

bool write(const QString& target, const QJsonObject& document, const QList<Entry>& files, QString& error)
{
    WriteDebugLine(QStringLiteral("Writing Transport File '") + target + "'", brGeneral::dbmNormal, brGeneral::brIndent);
    // Logs the outcome and outdents the log, balancing the indent written just before.
    auto finish = [&](bool ok) {
        WriteDebugLine(ok ? QStringLiteral("Transport File written") : QStringLiteral("Transport File failed: ") + error,
                       brGeneral::dbmNormal, brGeneral::brOutdent);
        return ok;
    };
    if (target.isEmpty() || QFileInfo(target).isDir()) {
        error = QStringLiteral("'%1' is not a file name").arg(target);
        return finish(false);
    }
    for (const Entry& entry : files) {
        // The document entry is written from the JSON, so no file may take its name.
        if (!isAcceptedEntryName(entry.name) || entry.name == kDocumentEntry) {
            error = QStringLiteral("'%1' is not a name a transport file may hold").arg(entry.name);
            return finish(false);
        }
        const QFileInfo info(entry.file);
        if (!info.isFile() || !info.isReadable()) {
            error = QStringLiteral("the file '%1' cannot be read").arg(entry.file);
            return finish(false);
        }
        // Every accepted name here that is not audio is a picture, because the document name was
        // refused above.
        const qint64 limit = kAudioName.match(entry.name).hasMatch() ? kMaxAudioBytes : kMaxPictureBytes;
        if (info.size() > limit) {
            error = QStringLiteral("the file '%1' is larger than the %2 bytes a transport file may carry")
                        .arg(entry.file)
                        .arg(limit);
            return finish(false);
        }
    }
    const QByteArray json = QJsonDocument(document).toJson(QJsonDocument::Indented);
    // Uses the same limit that checkEntry applies to the document when the file is read back.
    if (json.size() > kMaxDocumentBytes) {
        error = QStringLiteral("the cart's details are larger than a transport file may carry");
        return finish(false);
    }

    // libzip builds the archive in a temporary file beside the target and renames it over
    // the target in zip_close; until then the target is not touched.
    int code = 0;
    ZipPtr archive(zip_open(QFile::encodeName(target).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        error = QStringLiteral("'%1' could not be created (%2)").arg(target, zipErrorText(code));
        return finish(false);
    }
    // With freep set to 0, libzip neither copies nor frees json and reads it only at zip_close.
    // json therefore has to live until then, which it does as a local of this function.
    zip_source_t* source = zip_source_buffer(archive.get(), json.constData(), zip_uint64_t(json.size()), 0);
    if (!source || zip_file_add(archive.get(), kDocumentEntry.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        // Once zip_file_add succeeds, the archive owns the source. Only a source that was not
        // added is freed here.
        if (source)
            zip_source_free(source);
        error = QStringLiteral("the cart's details could not be added (%1)").arg(archiveErrorText(archive.get()));
        return finish(false);
    }
    for (const Entry& entry : files) {
        // Length -1 takes the whole file. libzip reads the file at zip_close, so it has to still
        // exist at that point.
        zip_source_t* file = zip_source_file(archive.get(), QFile::encodeName(entry.file).constData(), 0, -1);
        const zip_int64_t index = file ? zip_file_add(archive.get(), entry.name.toUtf8().constData(), file, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (file)
                zip_source_free(file);
            error = QStringLiteral("'%1' could not be added (%2)").arg(entry.file, archiveErrorText(archive.get()));
            return finish(false);
        }
        // Audio and pictures are mostly compressed already; storing them keeps large
        // carts quick to pack and unpack.
        zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive.get()) != 0) {
        error = QStringLiteral("'%1' could not be written (%2)").arg(target, archiveErrorText(archive.get()));
        return finish(false);  // the ZipPtr discards the archive and libzip its temporary file
    }
    // A successful zip_close has already freed the archive, so the ZipPtr must not discard it
    // again.
    archive.release();
    return finish(true);
}

// Deletes the extracted files the result names, then resets every field.
void discard(Unpacked& unpacked)
{
    if (!unpacked.audioFile.isEmpty())
        QFile::remove(unpacked.audioFile);
    for (const Entry& picture : unpacked.pictures)
        QFile::remove(picture.file);
    unpacked = Unpacked{};
}

bool read(const QString& source, const QString& folder, Unpacked& out, QString& error)
{
    // Any files left over from a previous result held in out are deleted before reading starts.
    discard(out);
    WriteDebugLine(QStringLiteral("Reading Transport File '") + source + "'", brGeneral::dbmNormal, brGeneral::brIndent);
    // Every refusal is prefixed with the source name. Files extracted so far are removed, the
    // result is reset and the log is outdented.
    auto fail = [&](const QString& why) {
        error = QStringLiteral("The transport file '%1' was refused because %2").arg(source, why);
        discard(out);
        WriteDebugLine(error, brGeneral::dbmNormal, brGeneral::brOutdent);
        return false;
    };
    if (!QFileInfo(source).isFile())
        return fail(QStringLiteral("it cannot be found"));

    int code = 0;
    // ZIP_CHECKCONS has libzip check the archive's consistency before any entry is used.
    ZipPtr archive(zip_open(QFile::encodeName(source).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive)
        return fail(QStringLiteral("it is not a readable ZIP archive (%1)").arg(zipErrorText(code)));

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // The count has to cover at least the document, and at most the document, one audio entry and
    // kMaxPictures pictures.
    if (count < 1 || count > 2 + kMaxPictures)
        return fail(QStringLiteral("it holds %1 entries where a transport file has 1 to %2").arg(count).arg(2 + kMaxPictures));

    // Every entry is judged before a single byte is written.
    QList<CheckedEntry> entries;
    QStringList names;
    std::optional<CheckedEntry> document;
    std::optional<CheckedEntry> audio;
    QList<CheckedEntry> pictures;
    for (zip_int64_t i = 0; i < count; ++i) {
        QString why;
        const auto entry = checkEntry(archive.get(), zip_uint64_t(i), why);
        if (!entry)
            return fail(why);
        // Repeating a name is refused. This also stops a second document entry, since the document
        // has a single fixed name.
        if (names.contains(entry->name))
            return fail(QStringLiteral("it holds the entry '%1' twice").arg(entry->name));
        names << entry->name;
        switch (entry->kind) {
        case Kind::Document:
            document = entry;
            break;
        case Kind::Audio:
            if (audio)
                return fail(QStringLiteral("it holds more than one audio entry"));
            audio = entry;
            break;
        case Kind::Picture:
            // Different names can give the same number. For example, "picture-1.jpg" and
            // "picture-01.png" both give 1 and are refused.
            for (const CheckedEntry& other : pictures) {
                if (other.pictureNumber == entry->pictureNumber)
                    return fail(QStringLiteral("it holds picture %1 twice").arg(entry->pictureNumber));
            }
            pictures << *entry;
            break;
        }
    }
    if (!document)
        return fail(QStringLiteral("it holds no cart details ('%1')").arg(kDocumentEntry));
    // Sorting by number keeps out.pictures in order, whatever order the entries have in the
    // archive.
    std::sort(pictures.begin(), pictures.end(),
              [](const CheckedEntry& a, const CheckedEntry& b) { return a.pictureNumber < b.pictureNumber; });

    QByteArray json;
    QString why;
    // The document is read only into memory, within kMaxDocumentBytes because checkEntry applied
    // that limit.
    if (!readEntry(
            archive.get(), *document,
            [&json](const char* data, qint64 size) {
                json.append(data, size);
                return true;
            },
            why))
        return fail(why);
    QJsonParseError parseError;
    const QJsonDocument parsed = QJsonDocument::fromJson(json, &parseError);
    // Valid JSON that is not an object, such as an array, is refused too.
    if (parseError.error != QJsonParseError::NoError || !parsed.isObject())
        return fail(QStringLiteral("its cart details cannot be read (%1)").arg(parseError.errorString()));
    out.document = parsed.object();

    if (audio) {
        // If extraction fails, fail resets out, so this name does not survive alone.
        out.audioEntry = audio->name;
        out.audioFile = extractEntry(archive.get(), *audio, folder, why);
        if (out.audioFile.isEmpty())
            return fail(why);
    }
    // Pictures are extracted only after the document parsed and the audio was extracted, so a bad
    // document leaves no files behind.
    for (const CheckedEntry& picture : pictures) {
        const QString file = extractEntry(archive.get(), picture, folder, why);
        if (file.isEmpty())
            return fail(why);
        out.pictures << Entry{picture.name, file};
    }
    WriteDebugLine(QStringLiteral("Transport File read"), brGeneral::dbmNormal, brGeneral::brOutdent);
    return true;
}

}  // namespace TransportFile
