#pragma once

#include "components/CartRecord.h"

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CartFileSwap;
class PlayoutAudio;
class RereduridInterface;

// Failure codes of the cart store. Each failing call also records the current error
// (brGeneral::setCurrentError) with a description that says what went wrong, so that the
// caller's brGeneral::ErrorTextFromErr(action, code) shows it.
namespace CartStoreError {
constexpr int None = 0;
constexpr int CartOutOfRange = 1101;      // not a cart number
constexpr int NoAudioLocation = 1102;     // the Reredurid has no usable location
constexpr int SourceUnreadable = 1103;    // a file to import, link or store is missing or unreadable
constexpr int NotAudio = 1104;            // a file to import or link is not audio
constexpr int AudioWriteFailed = 1105;    // the cart's files could not be written
constexpr int RecordFailed = 1106;        // the Station Database refused the record
constexpr int TransportRefused = 1107;    // a transport file was refused
constexpr int TransportWriteFailed = 1108;
constexpr int NoSuchCart = 1109;          // the cart has no record
constexpr int NoSuchPicture = 1110;
constexpr int TooManyPictures = 1111;
constexpr int InvalidRecord = 1112;       // the record cannot be stored as it is
}  // namespace CartStoreError

// The Reredurid's carts: their records (kept in the Station Database through the playout
// Audio view) and their files (audio and pictures in the Reredurid's locations).
//
// A cart's own audio is "<cart number>.<ext>" in the location that already holds it, else
// in location 1; its pictures are "<cart number>-<n>.<ext>" beside the audio, in the order
// of the record's picture list. A linked cart keeps its audio in an outside file.
//
// Every change that touches both files and record is done so that a failure leaves the
// cart as it was: new files are written in full to temporary files in the destination
// folder first; then, with the cart held for this workstation alone by the transaction that
// writes its record, the old files are kept aside, the new ones renamed into place and the
// record committed; only then are the old files removed. A failure puts everything back,
// and a change cut off half way (a killed program) is settled by the cart's next change or
// by settleCutOffChanges() at start-up (see CartFileSwap).
//
// Several workstations change carts at once, so every write reads the record afresh in the
// transaction that stores it and changes only the fields its writer owns: the store the
// audio (file, link, length) and the pictures, the editor the details and markers (through
// saveCart), play logging the plays. A write never puts back what another wrote meanwhile.
class CartStore {
public:
    CartStore(RereduridInterface& locations, PlayoutAudio& audio);

    void setDebugLevel(int level) { m_debugLevel = level; }

    static constexpr int firstCartNumber() { return CartRecord::MinCartNumber; }
    static constexpr int lastCartNumber() { return CartRecord::MaxCartNumber; }
    static bool isValidCartNumber(qint64 cart) { return CartRecord::isValidCartNumber(cart); }
    // A cart number typed as text (surrounding blanks allowed); 0 when it is none.
    static int cartNumberFromText(const QString& text);

    QStringList audioLocations() const;

    // The path of the cart's own audio file (where imported or recorded audio goes),
    // whether or not it exists yet; empty for a number out of range or without locations.
    QString audioFilePath(int cart) const;

    // The cart's record; absent when the cart has none (or the number is out of range).
    std::optional<CartRecord> lookUp(int cart) const;
    // The following cart number; 0 after the last.
    static int nextCartNumber(int cart);
    // The first cart number from 'from' onward: 'from' itself when every cart counts, else
    // the first cart without audio; 0 when there is none.
    int firstCart(int from, bool emptyOnly) const;
    // The carts that have a record, from 'from' to 'to', ascending (for walking the store).
    QList<int> cartNumbers(int from, int to) const;
    // The cart's duration in seconds; -1 for a cart without audio (or without a record).
    double duration(int cart) const;

    // Reads the cart into 'record': its stored record, or a fresh one with the cart number
    // when it has none yet. 0 or an error code.
    int readCart(int cart, CartRecord& record);
    // Writes the whole record under the cart number (record.CartNumber is set to it), for
    // a writer that owns every field (a new cart, a cart put together anew). 0 or an error
    // code.
    int writeCart(int cart, const CartRecord& record);
    // Changes the fields of a cart that one writer owns: 'edit' is given the record as
    // stored now (read under the cart's lock; a fresh record for a cart not stored yet) and
    // changes only those fields; the result is written in the same transaction. With
    // 'newAudio', the contents of that file become the cart's own audio in the same step:
    // copied beside the cart's audio and measured first, the record takes the new file and
    // its length (and loses any link) before 'edit' sees it. Any failure leaves audio and
    // record as they were. 'saved' receives the record as stored. 0 or an error code.
    // With 'takeOver', 'newAudio' is a file the caller wrote in the cart's audio folder: it
    // is renamed into place rather than copied (and gone on failure too).
    using RecordEdit = std::function<void(CartRecord& record)>;
    int saveCart(int cart, const RecordEdit& edit, const QString& newAudio = {}, CartRecord* saved = nullptr,
                 bool takeOver = false);
    // The editor's notice that it is about to save the cart.
    void aboutToSave(int cart);
    // Removes the record, the cart's own audio and its pictures. A cart without a record
    // is already deleted. 0 or an error code.
    int deleteCart(int cart);

    // Replaces the cart's audio by 'file': copied into the cart's own audio file, or, with
    // 'link', used where it lies. The cart starts afresh (its last plays are kept). 0 or
    // an error code; on failure the cart is as it was.
    int importAudio(int cart, const QString& file, bool link);
    // The same, with 'details' changing the fresh record in the same step (an import's
    // titles and timing points: audio and details are stored together or not at all). With
    // 'takeOver', 'file' is a work file the caller wrote in the cart's audio folder (see
    // importWorkFile): it is renamed into place rather than copied, and removed on failure.
    int importAudio(int cart, const QString& file, bool link, const RecordEdit& details, bool takeOver = false);
    // A new empty file with the extension in the folder where the cart's own audio goes, for
    // a converter to write the cart's new audio into; empty when none can be made.
    // Its name says which workstation and process made it ("import-<host>-<pid>-..."), so
    // that the work files of a process that was killed can be told from those of a run
    // going on elsewhere.
    QString importWorkFile(int cart, const QString& extension) const;
    // Removes the work files this workstation's processes left in the audio locations when
    // they ended before putting them in place; answers how many were removed.
    int removeStrayWorkFiles() const;
    int linkCart(int cart, const QString& file) { return importAudio(cart, file, true); }
    // Ends a link: the linked audio is copied into the cart's own file (a cart whose linked
    // file has gone is left without audio). A cart that is not linked is left alone.
    int unlinkCart(int cart);
    // Writes new audio for the cart through 'writer' into a temporary file beside the
    // cart's audio file, then puts it in place and measures it. A writer that answers
    // false, or any failure, leaves the old audio and record. 0 or an error code.
    int writeAudio(int cart, const std::function<bool(QIODevice&)>& writer, const QString& extension = QStringLiteral("wav"));

    // Pictures, numbered from 1 in display order.
    static constexpr int maxPictures() { return 10; }
    QStringList pictureFiles(int cart) const;
    int addPicture(int cart, const QString& file);
    // Deletes picture n; the later ones move up one place.
    int deletePicture(int cart, int number);
    // Swaps pictures n and m (neighbours for the editor's up and down buttons).
    int swapPictures(int cart, int number, int other);

    // Packs the cart (every field, its audio and pictures) into a transport file at
    // 'target', built beside it and renamed into place. 0 or an error code.
    int exportTransport(int cart, const QString& target);
    // Replaces the cart by the contents of a transport file. The archive is checked in
    // full before anything is written; a refused or failing import changes nothing.
    int importTransport(int cart, const QString& source);

    // Settles the changes of carts' files that were cut off half way (their journals in the
    // locations), each with its cart held: rolled forward or back as the Station Database
    // says. Answers how many carts were settled.
    int settleCutOffChanges();

    // The Reredurid's information files (see RereduridInterface::informationFiles).
    QStringList informationFiles() const;

private:
    struct Staged {
        QString temp;   // a new file, already written in the destination folder
        QString final;  // where it goes
    };
    // What a write does to the record as stored when the write is made (read afresh under
    // the cart's lock): it changes the fields it owns, may name own files to remove once the
    // record is stored, and may refuse (then nothing is written and its files are put back).
    struct Change {
        QStringList removeAfter;
        int refusal = 0;
        QString reason;
        bool refuse(int code, const QString& why)
        {
            refusal = code;
            reason = why;
            return false;
        }
    };
    using RecordChange = std::function<bool(CartRecord& record, bool exists, Change& change)>;

    int fail(int code, const QString& description) const;
    // After the commit: the old files and the change's journal and token removed.
    void finishSwap(CartFileSwap& swap);
    // With the cart held: settles what earlier changes of its files left half done.
    void settleCutOff(int cart);
    // Whether the record names the file as its audio or a picture.
    static bool isNamedBy(const CartRecord& record, const QString& file);
    int checkCart(int cart) const;
    // The stored record of a valid cart number (absent when none is stored); 0 or an error code.
    int loadRecord(int cart, std::optional<CartRecord>& record) const;
    QString ownAudioPath(int cart, const QString& extension, const CartRecord* current) const;
    QString pictureFolder(int cart, const CartRecord& record) const;
    QString newPicturePath(int cart, const CartRecord& record, const QString& extension) const;
    bool isOwnFile(const QString& path) const;
    QString stageCopy(const QString& source, const QString& folder, QString& error) const;
    // Changes and stores the record and puts the staged files in place in one step (the
    // old files the change names in removeAfter retired with it); a failure puts the old
    // files back and removes the staged ones. 'saved' receives the stored record.
    int commit(int cart, const QList<Staged>& staged, const RecordChange& change, CartRecord* saved = nullptr);
    // A copy of 'source' staged beside where the cart's own audio goes (its kind of file
    // kept). 0 or an error code.
    int stageAudio(int cart, const QString& source, const CartRecord* current, Staged& staged) const;
    // A copy of 'source' staged in the folder of 'destination' (made when missing), to be
    // put there by commit(). 0 or an error code.
    int stageFor(const QString& source, const QString& destination, Staged& staged) const;

    // The record side, through the playout Audio view.
    std::optional<CartRecord> fetchRecord(int cart, QString& error) const;
    bool removeRecord(int cart, QString& error);

    RereduridInterface& m_locations;
    PlayoutAudio& m_audio;
    int m_debugLevel = 0;
};

// The duration of an audio file in seconds; absent when it cannot be read as audio.
std::optional<double> measureAudioFile(const QString& file);
