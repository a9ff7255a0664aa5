/*
 * Keeps each cart's record and its own files (audio, pictures) in step, with the record held
 * through PlayoutAudio and the files in the Reredurid's audio locations. Every change that touches
 * files follows one path: new files are first copied or moved into a temporary work file in the
 * destination folder (Staged), then commit() hands a CartFileSwap to PlayoutAudio::changeCart
 * together with a function that edits the stored record. The swap places the staged files and
 * retires the old ones inside that change, and finishSwap() closes its journal only after the
 * record is stored. Swaps left by an interrupted change are settled by settleCutOff() before any
 * new one is placed. Failures go through fail(), which records the error, logs it and returns the
 * CartStoreError code.
 */
#include "components/CartRecord.h"
#include "components/CartStore.h"

#include "components/CartFileSwap.h"
#include "components/WorkFiles.h"
#include "core/FaultPoint.h"

#include "core/DiagnosticLog.h"
#include "core/ErrorReport.h"
#include "components/FileUtility.h"
#include "components/PlayoutAudio.h"
#include "components/RereduridInterface.h"
#include "components/TransportFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using brGeneral::WriteDebugLine;

// Written into every exported transport document and required, with kFormatVersion, by
// importTransport().
const QString kFormatName = QStringLiteral("Havrel cart transport");
constexpr int kFormatVersion = 1;
// A suffix is kept only when it is one to eight lower-case letters or digits, so a file name built
// from it stays plain.
const QRegularExpression kPlainSuffix(QStringLiteral("^[a-z0-9]{1,8}$"));

// The lower-cased suffix of 'file' when it fits kPlainSuffix, else 'fallback': "Song.MP3" gives
// "mp3", "a.tar.gz" gives "gz", and "x.flac-old" or a name with no suffix gives the fallback.
QString plainSuffix(const QString& file, const QString& fallback)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    return kPlainSuffix.match(suffix).hasMatch() ? suffix : fallback;
}

QString absolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

bool samePath(const QString& a, const QString& b)
{
    // An empty path never matches, so an empty FileName or LinkedFile is never taken for another
    // file.
    if (a.isEmpty() || b.isEmpty())
        return false;
    // canonicalFilePath() is empty for a path that does not exist, so files on disk are compared
    // with links resolved and a file not yet written falls back to its cleaned absolute spelling.
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return absolute(a) == absolute(b);
}

// Fields as JSON: dates in ISO form (empty for none), everything else as it is.
QJsonObject fieldsToJson(const CartRecord& record)
{
    QJsonObject out;
    const QVariantMap map = record.toVariantMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QVariant& v = it.value();
        switch (v.metaType().id()) {
        case QMetaType::QDate:
            // An invalid date is written as an empty string, so a field without a date still
            // appears in the document.
            out.insert(it.key(), v.toDate().isValid() ? v.toDate().toString(Qt::ISODate) : QString());
            break;
        case QMetaType::QDateTime:
            out.insert(it.key(), v.toDateTime().isValid() ? v.toDateTime().toString(Qt::ISODateWithMs) : QString());
            break;
        case QMetaType::QStringList:
            out.insert(it.key(), QJsonArray::fromStringList(v.toStringList()));
            break;
        default:
            out.insert(it.key(), QJsonValue::fromVariant(v));
            break;
        }
    }
    return out;
}

// The fields of a document from outside. A number too large for any field is passed on
// as text that no number field accepts, so it is refused rather than cut.
QVariantMap fieldsFromJson(const QJsonObject& fields)
{
    QVariantMap map;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        const QJsonValue& v = it.value();
        // The negated test also catches a value for which the comparison is false; for example
        // 1e19 becomes the text "out of range" instead of being cut to fit an integer field.
        if (v.isDouble() && !(std::fabs(v.toDouble()) <= 1e18))
            map.insert(it.key(), QStringLiteral("out of range"));
        else
            map.insert(it.key(), v.toVariant());
    }
    return map;
}

}  // namespace

// The length in seconds of an audio file as read through FFmpeg, or nullopt when the file is empty
// or missing, cannot be opened, or holds no audio stream.
std::optional<double> measureAudioFile(const QString& file)
{
    if (FileUtility::fileLength(file) <= 0)
        return std::nullopt;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(file).constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    std::optional<double> seconds;
    // When stream info cannot be found, 'seconds' stays nullopt and the file counts as not audio.
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        int audioStream = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (audioStream >= 0) {
            const AVStream* stream = context->streams[audioStream];
            // The stream's own duration is preferred: 441000 ticks with a time base of 1/44100
            // give 10 s. Otherwise the container's duration, in AV_TIME_BASE units, is used, so
            // 5000000 gives 5 s. A stream with neither measures 0 s but still counts as audio.
            if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
                seconds = double(stream->duration) * av_q2d(stream->time_base);
            else if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
                seconds = double(context->duration) / AV_TIME_BASE;
            else
                seconds = 0.0;
        }
    }
    // Closes the context on every path past a successful open, including when no audio stream was
    // found.
    avformat_close_input(&context);
    return seconds;
}

CartStore::CartStore(RereduridInterface& locations, PlayoutAudio& audio) : m_locations(locations), m_audio(audio) {}

// Returns 'code' unchanged so that callers can write 'return fail(...)'; the description becomes
// the current error and goes to the diagnostic log.
int CartStore::fail(int code, const QString& description) const
{
    brGeneral::setCurrentError(code, description);
    WriteDebugLine(QStringLiteral("Reredurid - ") + description);
    return code;
}

int CartStore::checkCart(int cart) const
{
    // None is what callers test as zero in 'if (const int code = checkCart(...))'.
    if (isValidCartNumber(cart))
        return CartStoreError::None;
    return fail(CartStoreError::CartOutOfRange, QStringLiteral("%1 is not a cart number (carts are numbered %2 to %3)")
                                                    .arg(cart)
                                                    .arg(firstCartNumber())
                                                    .arg(lastCartNumber()));
}

// The text is read as a 64-bit number, so a value too large for an int is refused instead of
// wrapping. " 42 " gives 42; text that is not a number, or a number outside the carts, gives 0.
int CartStore::cartNumberFromText(const QString& text)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    return ok && isValidCartNumber(number) ? int(number) : 0;
}

// The configured locations, trimmed, without blank entries, and made absolute and cleaned so that
// samePath() can compare them with a file's folder.
QStringList CartStore::audioLocations() const
{
    QStringList out;
    for (const QString& location : m_locations.audioLocations()) {
        if (!location.trimmed().isEmpty())
            out << absolute(location.trimmed());
    }
    return out;
}

// A file is the Reredurid's own only when its folder is one of the audio locations itself; a file
// in a subfolder of a location, or anywhere else, is not.
bool CartStore::isOwnFile(const QString& path) const
{
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(absolute(path)).absolutePath();
    for (const QString& location : audioLocations()) {
        if (samePath(folder, location))
            return true;
    }
    return false;
}

// Where the cart's own file with 'extension' belongs, named "<cart>.<extension>". A cart that
// already keeps its own unlinked file in a location stays in that folder: "/a/123.wav" with "mp3"
// gives "/a/123.mp3". Otherwise the first location already holding that name is used, else the
// first location. The result is empty for an invalid cart or when there is no location.
QString CartStore::ownAudioPath(int cart, const QString& extension, const CartRecord* current) const
{
    if (!isValidCartNumber(cart))
        return {};
    const QString name = QString::number(cart) + '.' + extension;
    if (current && current->LinkedFile.isEmpty() && isOwnFile(current->FileName)) {
        const QFileInfo info(absolute(current->FileName));
        if (info.fileName() == name)
            return info.absoluteFilePath();
        return info.absolutePath() + '/' + name;  // same location, the new kind of file
    }
    const QStringList locations = audioLocations();
    if (locations.isEmpty())
        return {};
    for (const QString& location : locations) {
        if (QFileInfo::exists(location + '/' + name))
            return location + '/' + name;
    }
    return locations.first() + '/' + name;
}

QString CartStore::audioFilePath(int cart) const
{
    if (!isValidCartNumber(cart))
        return {};
    // A failed look-up is not reported here; the cart then gets its default path in the locations.
    QString error;
    const std::optional<CartRecord> record = fetchRecord(cart, error);
    if (record && record->LinkedFile.isEmpty() && isOwnFile(record->FileName))
        return absolute(record->FileName);
    return ownAudioPath(cart, QStringLiteral("wav"), nullptr);
}

std::optional<CartRecord> CartStore::lookUp(int cart) const
{
    if (!isValidCartNumber(cart))
        return std::nullopt;
    QString error;
    return fetchRecord(cart, error);
}

// Steps through the numbers: below the first gives the first, the last gives 0 for none.
int CartStore::nextCartNumber(int cart)
{
    if (cart < firstCartNumber())
        return firstCartNumber();
    return cart < lastCartNumber() ? cart + 1 : 0;
}

double CartStore::duration(int cart) const
{
    const std::optional<CartRecord> record = lookUp(cart);
    // -1 when there is no record, the record has no audio, or fileLength() reports the file as
    // missing; otherwise the stored length, not a fresh measurement.
    if (!record || !record->hasAudio() || FileUtility::fileLength(record->FileName) < 0)
        return -1;
    return record->Length;
}

int CartStore::readCart(int cart, CartRecord& record)
{
    std::optional<CartRecord> stored;
    if (const int code = loadRecord(cart, stored))
        return code;
    QString error;
    // A number without a record reads as a blank record carrying that number, and still succeeds.
    if (stored) {
        record = *stored;
    } else {
        record = CartRecord{};
        record.CartNumber = cart;
    }
    return CartStoreError::None;
}

int CartStore::writeCart(int cart, const CartRecord& record)
{
    if (const int code = checkCart(cart))
        return code;
    // Only the record is written; no file is moved, so a record naming another file takes it as it
    // stands.
    CartRecord stored = record;
    stored.CartNumber = cart;
    const QString problem = stored.validate();
    if (!problem.isEmpty())
        return fail(CartStoreError::InvalidRecord, QStringLiteral("Cart %1 cannot be stored: %2").arg(cart).arg(problem));
    if (m_audio.writeCart(stored) != 0)
        return fail(CartStoreError::RecordFailed, m_audio.playout().lastError());
    return CartStoreError::None;
}

// The new audio is measured before anything is staged, so a file that is not audio changes
// nothing.
int CartStore::saveCart(int cart, const RecordEdit& edit, const QString& newAudio, CartRecord* saved, bool takeOver)
{
    std::optional<CartRecord> current;
    if (const int code = loadRecord(cart, current))
        return code;
    QList<Staged> staged;
    float seconds = -1.0f;
    if (!newAudio.isEmpty()) {
        const std::optional<double> measured = measureAudioFile(newAudio);
        if (!measured)
            return fail(CartStoreError::NotAudio, QStringLiteral("The new audio of cart %1 is not valid audio").arg(cart));
        seconds = float(*measured);
        Staged audio;
        // With takeOver the given file itself is moved into place instead of being copied into a
        // temporary file first.
        if (takeOver) {
            audio = Staged{absolute(newAudio), ownAudioPath(cart, plainSuffix(newAudio, QStringLiteral("wav")), current ? &*current : nullptr)};
            if (audio.final.isEmpty())
                return fail(CartStoreError::NoAudioLocation, QStringLiteral("The Reredurid has no audio location"));
        } else if (const int code = stageAudio(cart, newAudio, current ? &*current : nullptr, audio)) {
            return code;
        }
        staged << audio;
    }
    // The edit runs on the record as PlayoutAudio holds it at the moment of the change, not on the
    // copy read above. 'staged' and 'seconds' are captured by reference and are set by this point.
    return commit(
        cart, staged,
        [&](CartRecord& record, bool, Change& change) {
            if (!staged.isEmpty()) {
                // Edited audio is the cart's own from now on; an outside file is never written.
                if (record.LinkedFile.isEmpty())
                    change.removeAfter << record.FileName;
                record.LinkedFile.clear();
                record.FileName = staged.first().final;
                record.Length = seconds;
            }
            // The caller's edit runs last, so it sees the new file and length and may change them.
            edit(record);
            return true;
        },
        saved);
}

void CartStore::aboutToSave(int cart) { WriteDebugLine(QStringLiteral("Reredurid - Cart %1 is about to be saved").arg(cart)); }

int CartStore::deleteCart(int cart)
{
    if (const int code = checkCart(cart))
        return code;
    // The swap collects the cart's own files so that they are moved aside together with the
    // record's removal and can be put back if that fails.
    CartFileSwap swap(cart);
    const PlayoutAudio::CartFiles files{swap.token(),
                                        [&](const CartRecord& stored, QString& error, bool& moved) {
                                            // Runs inside PlayoutAudio::deleteCart with the stored
                                            // record: leftovers of an earlier cut-off change are
                                            // settled first, then the cart's pictures and its
                                            // unlinked audio are retired, but only those in the
                                            // audio locations.
                                            settleCutOff(cart);
                                            QStringList own = stored.Pictures;
                                            if (stored.LinkedFile.isEmpty())
                                                own << stored.FileName;
                                            for (const QString& file : own) {
                                                if (isOwnFile(file))
                                                    swap.retire(file);
                                            }
                                            const bool placed = swap.place(error);
                                            // 'moved' tells the caller whether any file is part of
                                            // this change.
                                            moved = !swap.isEmpty();
                                            return placed;
                                        },
                                        [&] { swap.undo(); }};
    if (m_audio.deleteCart(cart, &files) != 0)
        return fail(CartStoreError::RecordFailed, m_audio.playout().lastError());
    // Reached only after the record is gone, so the journal is closed only for a deletion that was
    // stored.
    finishSwap(swap);
    WriteDebugLine(QStringLiteral("Reredurid - Cart %1 deleted").arg(cart));
    return CartStoreError::None;
}

// Copies 'source' into a new TMP work file in 'folder', the folder of the final file, in 256 KiB
// blocks. The path of the copy is returned, or an empty string with 'error' set.
QString CartStore::stageCopy(const QString& source, const QString& folder, QString& error) const
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The file '%1' cannot be read (%2)").arg(source, in.errorString());
        return {};
    }
    const QString temp = WorkFiles::create(folder, QStringLiteral("TMP"));
    if (temp.isEmpty()) {
        error = QStringLiteral("No temporary file could be made in '%1'").arg(folder);
        return {};
    }
    QFile out(temp);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    while (ok) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        // A read error keeps its own message; the write-error text below is used only when no
        // message was set.
        if (got < 0) {
            ok = false;
            error = QStringLiteral("The file '%1' cannot be read (%2)").arg(source, in.errorString());
            break;
        }
        // A zero-byte read is the end of the source; an empty source gives an empty copy.
        if (got == 0)
            break;
        if (out.write(buffer.constData(), got) != got)
            ok = false;
    }
    ok = ok && out.flush();
    if (!ok && error.isEmpty())
        error = QStringLiteral("The file '%1' could not be written (%2)").arg(temp, out.errorString());
    out.close();
    // A partial copy is removed, so a failure leaves no work file behind.
    if (!ok) {
        QFile::remove(temp);
        return {};
    }
    return temp;
}

int CartStore::stageAudio(int cart, const QString& source, const CartRecord* current, Staged& staged) const
{
    return stageFor(source, ownAudioPath(cart, plainSuffix(source, QStringLiteral("wav")), current), staged);
}

// An empty 'destination' means there is no audio location. The destination's folder is created if
// needed before the copy is made there.
int CartStore::stageFor(const QString& source, const QString& destination, Staged& staged) const
{
    if (destination.isEmpty())
        return fail(CartStoreError::NoAudioLocation, QStringLiteral("The Reredurid has no audio location"));
    const QString folder = QFileInfo(destination).absolutePath();
    if (!FileUtility::createFolderPath(folder))
        return fail(CartStoreError::NoAudioLocation, QStringLiteral("The audio location '%1' cannot be used").arg(folder));
    QString error;
    const QString temp = stageCopy(source, folder, error);
    if (temp.isEmpty())
        return fail(CartStoreError::AudioWriteFailed, error);
    staged = Staged{temp, destination};
    return CartStoreError::None;
}

// True when 'file' is the record's audio or one of its pictures, compared through samePath().
bool CartStore::isNamedBy(const CartRecord& record, const QString& file)
{
    if (samePath(record.FileName, file))
        return true;
    for (const QString& picture : record.Pictures) {
        if (samePath(picture, file))
            return true;
    }
    return false;
}

// Swap journals of this cart left in the locations by a change that was cut off are settled by
// asking PlayoutAudio whether that change's token was committed. True rolls the journal forward
// and false rolls it back. A token whose outcome is unknown is left for later, and a token is
// forgotten only once its journal has settled.
void CartStore::settleCutOff(int cart)
{
    const QStringList locations = audioLocations();
    for (const CartFileSwap::Pending& pending : CartFileSwap::pending(locations, cart)) {
        const std::optional<bool> committed = m_audio.fileChangeCommitted(pending.token);
        if (committed && CartFileSwap::settle(pending, locations, *committed))
            m_audio.forgetFileChange(pending.token);
    }
}

// Settles the cut-off changes of every cart found in the locations, holding each cart through
// PlayoutAudio while its files are settled. Returns the number of carts settled; a cart that could
// not be held is logged and left.
int CartStore::settleCutOffChanges()
{
    QList<int> carts;
    for (const CartFileSwap::Pending& pending : CartFileSwap::pending(audioLocations())) {
        // Several journals may belong to one cart; each cart is settled once.
        if (!carts.contains(pending.cart))
            carts << pending.cart;
    }
    int settled = 0;
    for (int cart : carts) {
        const int code = m_audio.holdCart(cart, [&] {
            settleCutOff(cart);
            return true;
        });
        if (code == 0)
            ++settled;
        else
            WriteDebugLine(QStringLiteral("Reredurid - the files of cart %1 could not be settled: %2")
                               .arg(cart)
                               .arg(m_audio.playout().lastError()));
    }
    return settled;
}

void CartStore::finishSwap(CartFileSwap& swap)
{
    // FaultPoint marks the moment after the record is stored and before the journal is closed.
    FaultPoint::reached("cart-committed");
    if (swap.isEmpty())
        return;
    // The journal goes before the token: a journal whose token is gone would be rolled back.
    swap.finish();
    m_audio.forgetFileChange(swap.token());
}

// The one path for changing a cart together with its files. The staged temporary files are
// registered with the swap first. 'change' then edits the stored record inside
// PlayoutAudio::changeCart, filling 'made' with files to remove and any refusal. The
// files-callback places the staged files and retires the removed ones in the course of that
// change.
int CartStore::commit(int cart, const QList<Staged>& staged, const RecordChange& change, CartRecord* saved)
{
    CartFileSwap swap(cart);
    for (const Staged& s : staged)
        swap.replace(s.temp, s.final);
    Change made;
    bool placeFailed = false;
    const PlayoutAudio::CartFiles files{
        swap.token(),
        [&](const CartRecord& stored, QString& error, bool& moved) {
            settleCutOff(cart);
            // A queued file is retired only when it is the Reredurid's own and the new record no
            // longer names it. When "/a/123.wav" is replaced by a new "/a/123.wav", the old one is
            // not retired and the staged file takes its place.
            for (const QString& file : made.removeAfter) {
                if (isOwnFile(file) && !isNamedBy(stored, file))
                    swap.retire(file);
            }
            // Remembered so that a failure to place files is told apart from a failure to store
            // the record.
            placeFailed = !swap.place(error);
            moved = !swap.isEmpty();
            return !placeFailed;
        },
        [&] { swap.undo(); }};
    CartRecord record;
    const int code = m_audio.changeCart(
        cart, [&](CartRecord& stored, bool exists) { return change(stored, exists, made); }, &record, &files);
    if (code != 0) {
        const QString error = m_audio.playout().lastError();
        // On any failure the staged temporary files are discarded, so nothing staged is left
        // behind.
        swap.discardStaged();
        // A refusal from the change function is reported in its own words before the store's
        // error.
        if (made.refusal != 0)
            return fail(made.refusal, made.reason);
        return fail(placeFailed ? CartStoreError::AudioWriteFailed : CartStoreError::RecordFailed, error);
    }
    finishSwap(swap);
    // 'saved' receives the record as it was stored, with the caller's edits applied.
    if (saved)
        *saved = record;
    return CartStoreError::None;
}

int CartStore::importAudio(int cart, const QString& file, bool link) { return importAudio(cart, file, link, {}); }

// A new empty work file with 'extension' in the folder where the cart's own audio would go, for a
// converter to write into; empty on any failure, including a failed record read.
QString CartStore::importWorkFile(int cart, const QString& extension) const
{
    if (checkCart(cart) != 0)
        return {};
    std::optional<CartRecord> current;
    if (loadRecord(cart, current) != 0)
        return {};
    const QString destination = ownAudioPath(cart, extension, current ? &*current : nullptr);
    if (destination.isEmpty())
        return {};
    const QString folder = QFileInfo(destination).absolutePath();
    if (!FileUtility::createFolderPath(folder))
        return {};
    return WorkFiles::create(folder, extension);
}

int CartStore::removeStrayWorkFiles() const { return WorkFiles::removeStray(audioLocations()); }

// The log lines are indented while the import runs; the lambda lets every early return still reach
// the outdent below.
int CartStore::importAudio(int cart, const QString& file, bool link, const RecordEdit& details, bool takeOver)
{
    WriteDebugLine(QStringLiteral("Reredurid - %1 '%2' into cart %3").arg(link ? "Linking" : "Importing", file).arg(cart),
                   brGeneral::dbmNormal, brGeneral::brIndent);
    const int result = [&]() -> int {
        if (const int code = checkCart(cart))
            return code;
        const QFileInfo info(file);
        if (file.isEmpty() || !info.isFile() || !info.isReadable())
            return fail(CartStoreError::SourceUnreadable, QStringLiteral("The file '%1' cannot be found or read").arg(file));
        const std::optional<double> seconds = measureAudioFile(file);
        // The length is measured before anything is staged, and becomes both Length and End of the
        // new record.
        if (!seconds)
            return fail(CartStoreError::NotAudio, QStringLiteral("The file '%1' is not a valid audio file").arg(file));
        std::optional<CartRecord> current;
        if (const int code = loadRecord(cart, current))
            return code;
        const QString source = absolute(file);
        QList<Staged> staged;
        // A linked cart keeps the outside file where it is, and the record names that file.
        QString destination = source;
        if (!link) {
            destination = ownAudioPath(cart, plainSuffix(file, QStringLiteral("wav")), current ? &*current : nullptr);
            if (destination.isEmpty())
                return fail(CartStoreError::NoAudioLocation, QStringLiteral("The Reredurid has no audio location"));
            if (takeOver) {
                // With takeOver the source itself is moved into place; otherwise a copy is staged
                // unless the source already lies at the destination.
                staged << Staged{source, destination};
            } else if (!samePath(source, destination)) {
                // The converter may already have written the audio where the cart keeps it.
                Staged audio;
                if (const int code = stageAudio(cart, source, current ? &*current : nullptr, audio))
                    return code;
                staged << audio;
                destination = audio.final;
            }
        }
        return commit(cart, staged, [&](CartRecord& record, bool exists, Change& change) {
            // The record is built afresh, so markers, texts and pictures of the old cart do not
            // carry over; only its play history does.
            CartRecord fresh;
            fresh.CartNumber = cart;
            if (exists) {
                // The cart starts again; its play history, as logged up to now, stays with its number.
                fresh.LastPlayDate = record.LastPlayDate;
                fresh.LastPlayBy = record.LastPlayBy;
                fresh.PlayCount = record.PlayCount;
                // The old pictures and the old own audio are queued, and commit() keeps any of
                // them the new record still names.
                change.removeAfter = record.Pictures;
                if (record.LinkedFile.isEmpty())
                    change.removeAfter << record.FileName;
            }
            fresh.Length = float(*seconds);
            fresh.End = fresh.Length;
            fresh.FileName = destination;
            if (link)
                fresh.LinkedFile = source;
            // The caller's details are applied last, over the fresh record.
            if (details)
                details(fresh);
            record = fresh;
            return true;
        });
    }();
    WriteDebugLine(result == 0 ? QStringLiteral("Reredurid - import done") : QStringLiteral("Reredurid - import failed"),
                   brGeneral::dbmNormal, brGeneral::brOutdent);
    return result;
}

int CartStore::unlinkCart(int cart)
{
    std::optional<CartRecord> current;
    if (const int code = loadRecord(cart, current))
        return code;
    // A missing record or a cart that is not linked needs nothing and succeeds.
    if (!current || current->LinkedFile.isEmpty())
        return CartStoreError::None;
    const QString linked = current->LinkedFile;
    // A linked file that is gone or no longer audio leaves the cart without audio instead of
    // failing.
    const std::optional<double> seconds = QFileInfo(linked).isReadable() ? measureAudioFile(linked) : std::nullopt;
    QList<Staged> staged;
    if (seconds) {
        Staged audio;
        // No current record is passed, so the copy goes to the locations' default place and not
        // beside the outside file.
        if (const int code = stageAudio(cart, linked, nullptr, audio))
            return code;
        staged << audio;
    } else {
        WriteDebugLine(QStringLiteral("Reredurid - the linked file '%1' of cart %2 has gone").arg(linked).arg(cart));
    }
    return commit(cart, staged, [&](CartRecord& record, bool, Change& change) {
        // The link is checked again on the stored record, so a cart changed elsewhere since it was
        // read is left as it is.
        if (record.LinkedFile != linked)
            return change.refuse(CartStoreError::RecordFailed,
                                 QStringLiteral("Cart %1 was changed on another workstation meanwhile; please try again")
                                     .arg(cart));
        record.LinkedFile.clear();
        record.FileName = staged.isEmpty() ? QString() : staged.first().final;
        record.Length = seconds ? float(*seconds) : -1.0f;
        return true;
    });
}

// 'writer' fills a temporary file in the cart's destination folder. That file is measured, then
// placed as the cart's own audio through commit().
int CartStore::writeAudio(int cart, const std::function<bool(QIODevice&)>& writer, const QString& extension)
{
    std::optional<CartRecord> current;
    if (const int code = loadRecord(cart, current))
        return code;
    // The same suffix rule as plainSuffix(): "MP3" becomes "mp3", and anything else not made of
    // one to eight letters or digits becomes "wav".
    const QString suffix = kPlainSuffix.match(extension.toLower()).hasMatch() ? extension.toLower() : QStringLiteral("wav");
    const QString destination = ownAudioPath(cart, suffix, current ? &*current : nullptr);
    if (destination.isEmpty())
        return fail(CartStoreError::NoAudioLocation, QStringLiteral("The Reredurid has no audio location"));
    const QString folder = QFileInfo(destination).absolutePath();
    if (!FileUtility::createFolderPath(folder))
        return fail(CartStoreError::NoAudioLocation, QStringLiteral("The audio location '%1' cannot be used").arg(folder));
    const QString temp = WorkFiles::create(folder, QStringLiteral("TMP"));
    if (temp.isEmpty())
        return fail(CartStoreError::AudioWriteFailed, QStringLiteral("No temporary file could be made in '%1'").arg(folder));
    {
        QFile out(temp);
        // The writer must return true and the data must flush, or the temporary file is removed
        // and nothing changes.
        const bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && writer(out) && out.flush();
        out.close();
        if (!ok) {
            QFile::remove(temp);
            return fail(CartStoreError::AudioWriteFailed, QStringLiteral("The new audio of cart %1 could not be written").arg(cart));
        }
    }
    // Output that does not measure as audio is refused before any record is touched.
    const std::optional<double> seconds = measureAudioFile(temp);
    if (!seconds) {
        QFile::remove(temp);
        return fail(CartStoreError::NotAudio, QStringLiteral("The new audio of cart %1 is not valid audio").arg(cart));
    }
    return commit(cart, {{temp, destination}}, [&](CartRecord& record, bool, Change& change) {
        if (record.LinkedFile.isEmpty())
            change.removeAfter << record.FileName;
        // Edited audio is the cart's own from now on; an outside file is never written.
        record.LinkedFile.clear();
        record.FileName = destination;
        record.Length = float(*seconds);
        return true;
    });
}

QStringList CartStore::pictureFiles(int cart) const
{
    const std::optional<CartRecord> record = lookUp(cart);
    return record ? record->Pictures : QStringList();
}

// Pictures are kept in the folder of the cart's own audio path, which may be that of its current
// file.
QString CartStore::pictureFolder(int cart, const CartRecord& record) const
{
    const QString audio = ownAudioPath(cart, QStringLiteral("wav"), &record);
    return audio.isEmpty() ? QString() : QFileInfo(audio).absolutePath();
}

// The first name "<cart>-<n>.<extension>" from n = 1 whose "<cart>-<n>." no current picture starts
// with and which is not on disk. With pictures 12-1.jpg and 12-2.png, the result is
// 12-3.<extension>.
QString CartStore::newPicturePath(int cart, const CartRecord& record, const QString& extension) const
{
    const QString folder = pictureFolder(cart, record);
    if (folder.isEmpty())
        return {};
    for (int n = 1;; ++n) {
        const QString base = QStringLiteral("%1-%2.").arg(cart).arg(n);
        bool taken = false;
        for (const QString& picture : record.Pictures)
            taken = taken || QFileInfo(picture).fileName().startsWith(base);
        const QString candidate = folder + '/' + base + extension;
        if (!taken && !QFileInfo::exists(candidate))
            return candidate;
    }
}

int CartStore::addPicture(int cart, const QString& file)
{
    if (const int code = checkCart(cart))
        return code;
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile() || !info.isReadable())
        return fail(CartStoreError::SourceUnreadable, QStringLiteral("The picture '%1' cannot be found or read").arg(file));
    // Only picture file names within the transport file's size limit are accepted, so any picture
    // a cart keeps can also be exported.
    if (!RereduridInterface::isPictureFileName(file) || info.size() > TransportFile::kMaxPictureBytes)
        return fail(CartStoreError::SourceUnreadable,
                    QStringLiteral("The file '%1' is not a picture a cart can keep").arg(file));
    CartRecord current;
    if (const int code = readCart(cart, current))
        return code;
    const auto tooMany = [&] {
        return QStringLiteral("Cart %1 already has the %2 pictures a cart can keep").arg(cart).arg(maxPictures());
    };
    // Checked here before anything is copied, and again inside the change, since the stored record
    // may have gained pictures meanwhile.
    if (current.Pictures.size() >= maxPictures())
        return fail(CartStoreError::TooManyPictures, tooMany());
    const QString destination = newPicturePath(cart, current, plainSuffix(file, QStringLiteral("jpg")));
    Staged picture;
    if (const int code = stageFor(file, destination, picture))
        return code;
    return commit(cart, {picture}, [&](CartRecord& record, bool, Change& change) {
        if (record.Pictures.size() >= maxPictures())
            return change.refuse(CartStoreError::TooManyPictures, tooMany());
        record.Pictures << destination;
        return true;
    });
}

// 'number' counts from 1. The picture's file is queued, and commit() removes it only if it is in
// an audio location.
int CartStore::deletePicture(int cart, int number)
{
    if (const int code = checkCart(cart))
        return code;
    return commit(cart, {}, [&](CartRecord& record, bool, Change& change) {
        if (number < 1 || number > record.Pictures.size())
            return change.refuse(CartStoreError::NoSuchPicture, QStringLiteral("Cart %1 has no picture %2").arg(cart).arg(number));
        change.removeAfter << record.Pictures.takeAt(number - 1);
        return true;
    });
}

// Both numbers count from 1 and must exist; the same number twice leaves the order as it is.
int CartStore::swapPictures(int cart, int number, int other)
{
    if (const int code = checkCart(cart))
        return code;
    return commit(cart, {}, [&](CartRecord& record, bool, Change& change) {
        for (int n : {number, other}) {
            if (n < 1 || n > record.Pictures.size())
                return change.refuse(CartStoreError::NoSuchPicture, QStringLiteral("Cart %1 has no picture %2").arg(cart).arg(n));
        }
        record.Pictures.swapItemsAt(number - 1, other - 1);
        return true;
    });
}

int CartStore::exportTransport(int cart, const QString& target)
{
    std::optional<CartRecord> record;
    if (const int code = loadRecord(cart, record))
        return code;
    QString error;
    if (!record)
        return fail(CartStoreError::NoSuchCart, QStringLiteral("Cart %1 does not exist").arg(cart));

    // The target may not be one of the cart's own files, so an export never writes over the files
    // it reads.
    QStringList cartFiles = record->Pictures;
    cartFiles << record->FileName << record->LinkedFile;
    for (const QString& file : cartFiles) {
        if (samePath(file, target))
            return fail(CartStoreError::TransportWriteFailed,
                        QStringLiteral("The transport file cannot be written over '%1', a file of cart %2").arg(target).arg(cart));
    }

    QList<TransportFile::Entry> files;
    QJsonValue audioEntry;
    // The audio goes in only when the record has audio and names a file; otherwise the document's
    // "audio" stays null.
    if (record->hasAudio() && !record->FileName.isEmpty()) {
        if (!QFileInfo(record->FileName).isReadable())
            return fail(CartStoreError::SourceUnreadable,
                        QStringLiteral("The audio file '%1' of cart %2 cannot be read").arg(record->FileName).arg(cart));
        const QString name = TransportFile::audioEntryName(record->FileName);
        files << TransportFile::Entry{name, record->FileName};
        audioEntry = name;
    }
    for (int i = 0; i < record->Pictures.size(); ++i) {
        const QString& picture = record->Pictures[i];
        if (!QFileInfo(picture).isReadable())
            return fail(CartStoreError::SourceUnreadable,
                        QStringLiteral("The picture '%1' of cart %2 cannot be read").arg(picture).arg(cart));
        // Pictures are named by their place in the list, from 1, so their order survives the
        // transport.
        files << TransportFile::Entry{TransportFile::pictureEntryName(i + 1, picture), picture};
    }
    const QJsonObject document{{"format", kFormatName},
                               {"version", kFormatVersion},
                               {"cartNumber", cart},
                               {"audio", audioEntry},
                               {"fields", fieldsToJson(*record)}};
    if (!TransportFile::write(target, document, files, error))
        return fail(CartStoreError::TransportWriteFailed,
                    QStringLiteral("The transport file '%1' could not be written: %2").arg(target, error));
    return CartStoreError::None;
}

// The cart is replaced by the one in the transport file. The unpacked files are staged and placed
// through commit(), and whatever was not placed is discarded at the end.
int CartStore::importTransport(int cart, const QString& source)
{
    WriteDebugLine(QStringLiteral("Reredurid - Importing transport file '%1' into cart %2").arg(source).arg(cart),
                   brGeneral::dbmNormal, brGeneral::brIndent);
    TransportFile::Unpacked unpacked;
    const int result = [&]() -> int {
        if (const int code = checkCart(cart))
            return code;
        QString error;
        // A failed look-up is refused, while a missing record is fine; the picture folder then
        // comes from a blank record.
        const std::optional<CartRecord> current = fetchRecord(cart, error);
        if (!error.isEmpty())
            return fail(CartStoreError::RecordFailed, error);
        const QString folder = pictureFolder(cart, current.value_or(CartRecord{}));
        if (folder.isEmpty())
            return fail(CartStoreError::NoAudioLocation, QStringLiteral("The Reredurid has no audio location"));
        if (!FileUtility::createFolderPath(folder))
            return fail(CartStoreError::NoAudioLocation, QStringLiteral("The audio location '%1' cannot be used").arg(folder));
        // The transport file is unpacked into the final folder, so placing its files stays within
        // that folder.
        if (!TransportFile::read(source, folder, unpacked, error))
            return fail(CartStoreError::TransportRefused, error);

        auto refuse = [&](const QString& why) {
            return fail(CartStoreError::TransportRefused,
                        QStringLiteral("The transport file '%1' was refused because %2").arg(source, why));
        };
        const QJsonObject& document = unpacked.document;
        if (document.value("format").toString() != kFormatName || document.value("version").toInt() != kFormatVersion)
            return refuse(QStringLiteral("it is not a cart transport file of a known version"));
        if (!document.value("fields").isObject())
            return refuse(QStringLiteral("it holds no cart details"));
        QString problem;
        std::optional<CartRecord> record = CartRecord::fromVariantMap(fieldsFromJson(document.value("fields").toObject()), &problem);
        if (!record)
            return refuse(problem);
        // Number, link and pictures from the document are not taken: the cart is the one asked
        // for, its audio becomes its own, and its pictures are the unpacked files.
        record->CartNumber = cart;
        record->LinkedFile.clear();
        record->Pictures.clear();
        problem = record->validate();
        if (!problem.isEmpty())
            return refuse(problem);

        QList<Staged> staged;
        if (!unpacked.audioFile.isEmpty()) {
            const QString destination =
                folder + '/' + QString::number(cart) + '.' + plainSuffix(unpacked.audioEntry, QStringLiteral("wav"));
            staged << Staged{unpacked.audioFile, destination};
            record->FileName = destination;
            // A negative stored length is measured from the unpacked audio, and audio that cannot
            // be measured counts as 0 s.
            if (record->Length < 0.0f)
                record->Length = float(measureAudioFile(unpacked.audioFile).value_or(0.0));
        } else {
            record->FileName.clear();
            record->Length = -1.0f;
        }
        for (int i = 0; i < unpacked.pictures.size(); ++i) {
            // The unpacked pictures are numbered again from 1, in the document's order, as
            // "<cart>-<n>.<suffix>".
            const QString destination = folder + QStringLiteral("/%1-%2.").arg(cart).arg(i + 1)
                                        + plainSuffix(unpacked.pictures[i].name, QStringLiteral("jpg"));
            staged << Staged{unpacked.pictures[i].file, destination};
            record->Pictures << destination;
        }
        // The transport file's cart takes the place of the cart as it is stored now.
        const int code = commit(cart, staged, [&](CartRecord& stored, bool exists, Change& change) {
            if (exists) {
                change.removeAfter = stored.Pictures;
                if (stored.LinkedFile.isEmpty())
                    change.removeAfter << stored.FileName;
            }
            stored = *record;
            return true;
        });
        // Cleared so that the discard below leaves the files that commit() took over.
        unpacked = TransportFile::Unpacked{};  // placed, or removed by the roll-back
        return code;
    }();
    // After an early return this removes the files unpacked so far.
    TransportFile::discard(unpacked);
    WriteDebugLine(result == 0 ? QStringLiteral("Reredurid - transport import done")
                               : QStringLiteral("Reredurid - transport import failed"),
                   brGeneral::dbmNormal, brGeneral::brOutdent);
    return result;
}

QStringList CartStore::informationFiles() const { return m_locations.informationFiles(); }

// The first usable cart from 'from': 'from' itself unless emptyOnly, else the first cart without
// audio. With 100 to 104 stored and 105 free, 102 is returned if it has no audio, otherwise 105. 0
// when there is none or 'from' is invalid.
int CartStore::firstCart(int from, bool emptyOnly) const
{
    if (!isValidCartNumber(from))
        return 0;
    if (!emptyOnly)
        return from;
    // Numbers without a record are empty; of the run of carts before the first of those,
    // one may still be without audio.
    const std::optional<int> free = m_audio.firstFreeCart(from, lastCartNumber());
    const int runEnd = free ? *free - 1 : lastCartNumber();
    if (runEnd >= from) {
        for (int cart : m_audio.cartNumbers(from, runEnd)) {
            // duration() also counts a cart whose file is missing as empty.
            if (duration(cart) < 0)
                return cart;
        }
    }
    return free.value_or(0);
}

QList<int> CartStore::cartNumbers(int from, int to) const { return m_audio.cartNumbers(from, to); }

// ---- The record side -------------------------------------------------------------------

int CartStore::loadRecord(int cart, std::optional<CartRecord>& record) const
{
    // Succeeds with an empty 'record' for a number without a record; only a failed read is an
    // error.
    if (const int code = checkCart(cart))
        return code;
    QString error;
    record = fetchRecord(cart, error);
    return error.isEmpty() ? int(CartStoreError::None) : fail(CartStoreError::RecordFailed, error);
}

std::optional<CartRecord> CartStore::fetchRecord(int cart, QString& error) const
{
    error.clear();
    std::optional<CartRecord> record = m_audio.cart(cart);
    // PlayoutAudio returns no record both for an empty number and for a failure; the error number
    // tells them apart.
    if (!record && m_audio.playout().lastErrorNumber() != 0)
        error = m_audio.playout().lastError();
    return record;
}

// Removes only the record; no file is retired, so its files stay where they are.
bool CartStore::removeRecord(int cart, QString& error)
{
    if (m_audio.deleteCart(cart) == 0)
        return true;
    error = m_audio.playout().lastError();
    return false;
}
