#pragma once

#include "components/PlayoutGeneral.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class SearchWorkers;
struct SearchWorker;
#include <optional>

class CartRowStorage;
class StationDatabase;

// What the Reredurid browser looks for: words, a cart range and the cart report's filters.
//
// Words: the text is split at blanks; a cart is found when every word occurs, without regard
// to case, in at least one of its searched fields (the description lines, performer, music
// title, composer, product title, record label and number, publisher, copyright code and
// rights reference). A word that is a whole number also finds the cart of that number. The
// characters % _ \ and quotes in a word are plain characters.
//
// Filters (keys of the cart report's settings string):
// - AudFmtMode 1: carts that are not compressed: their audio is uncompressed PCM (the WAV
//   format tag of the file, or of the codec of another kind of file, is 1 PCM or 3 IEEE
//   float), whatever the station's main audio format. A cart whose audio file cannot be
//   read is left to the length filter, not listed here.
// - LenErr 1: carts whose stored length differs from their audio file's by more than
//   LengthTolerance seconds (or LengthToleranceRatio of the file's length, the larger), the
//   file's length taken from its header. A cart whose record gives it audio but whose file is
//   missing or unreadable is listed too (its ActualLength is -1). A cart without audio and
//   without a file is not a length error; one whose record says "no audio" while a readable
//   audio file is named in it is.
// - OvSizeExtro N (> 0): carts with audio and an extro marker (Extro > 0) whose extro, from
//   the marker to where playback ends (End, or Length when End is not set), lasts more than
//   N seconds.
struct CartSearchCriteria {
    static constexpr int AllFormats = 0;
    static constexpr int NotCompressed = 1;
    static constexpr double LengthTolerance = 0.5;
    static constexpr double LengthToleranceRatio = 0.001;

    QStringList words;
    // The cart range; 0 leaves that end open.
    int fromCart = 0;
    int toCart = 0;
    int audioFormatMode = AllFormats;  // AudFmtMode
    bool lengthErrors = false;          // LenErr
    double longExtroSeconds = 0.0;      // OvSizeExtro; 0 = off

    // The words of a typed text (split at blanks), and back.
    void setText(const QString& text);
    QString text() const { return words.join(u' '); }
    bool hasFileFilters() const { return audioFormatMode == NotCompressed || lengthErrors; }

    // Reads the criteria from a settings string: AudFmtMode, LenErr, OvSizeExtro, the range
    // in HDStart and HDEnd, and the words in SearchText. A value that is present but not
    // usable (not a number, a mode other than 0 or 1, a negative or out-of-range number)
    // leaves its part off and is described in 'problem'.
    static CartSearchCriteria fromSettings(const QString& settings, QString* problem = nullptr);
    // 'original' with the keys of these criteria set: a key whose value reads the same is
    // left exactly as it was written, a key not in 'original' is added only when it is not
    // at its default, and every other key is kept as it stands. A double quote cannot be
    // held in a settings value, so one in the words is dropped there.
    QString toSettings(const QString& original = {}) const;

    bool operator==(const CartSearchCriteria&) const = default;
};

// One cart found, with the fields the browser shows and the filters looked at.
struct CartSearchRow {
    int CartNumber = 0;
    QString Description;
    QString DescriptionLine2;
    QString DescriptionLine3;
    float Length = -1.0f;   // stored; negative: no audio
    float IntroEnd = 0.0f;  // the intro (talk-over point)
    float Extro = 0.0f;     // start of the extro
    float End = 0.0f;
    QString CopyrightCode;
    QString Category;
    // The last play as stored (day number and fraction of the day; 0 never played): turned
    // into a date-time only when asked, as that costs a time-zone look-up per row.
    double LastPlayedDay = 0.0;
    QString FileName;
    // Known when a file filter read the audio file: its length in seconds (-1 unreadable),
    // and its coding as a WAV format tag (0 unknown).
    std::optional<double> ActualLength;
    unsigned FormatTag = 0;

    // Invalid when never played.
    QDateTime lastPlayed() const;

    bool operator==(const CartSearchRow&) const = default;
};
// Its members are all relocatable: a batch grows by moving memory, not row by row.
Q_DECLARE_TYPEINFO(CartSearchRow, Q_RELOCATABLE_TYPE);

// Searches the carts of the Station Database. start() runs the search on a worker thread
// with a connection of its own (to the same file or server), so the caller's thread never
// waits; rows arrive on the object's thread in batches, the first one small so that a first
// screen shows at once. The worker keeps at most MaxBatchesInFlight batches waiting for the
// object's thread, so a fast search cannot flood that thread's event loop and stall it. stop()
// ends a running search between two rows. run() does the same
// search on the calling thread and hands each batch to a function (for the command line).
//
// Only fixed statement texts are used: the words, numbers and range are bound values, and
// the words' % _ \ are escaped for LIKE.
class CartSearch : public QObject {
    Q_OBJECT
public:
    static constexpr int FirstBatchRows = 100;
    static constexpr int BatchRows = 5000;
    // Rows found are handed on at least this often while a slow filter trickles them in.
    static constexpr int BatchIntervalMs = 100;
    static constexpr int MaxBatchesInFlight = 4;

    explicit CartSearch(QObject* parent = nullptr);
    // Stops a running search and waits for its thread.
    ~CartSearch() override;

    // The Station Database to search: the file or server that 'general' has open. False
    // (with lastError()) when it has no Station Database open. Its connection also serves
    // readRows().
    bool setStation(const PlayoutGeneral& general);
    // A Station Database file, or an ODBC connect string of a server database.
    void setStationFile(const QString& file);
    void setStationServer(const QString& connectString);

    // Starts a search; one already running is stopped first (stopped() is emitted for it)
    // and its rows are no longer delivered. False when no Station Database was set
    // (nothing is emitted then).
    bool start(const CartSearchCriteria& criteria);
    // Ends a running search at once as far as the caller can tell: stopped(count) is emitted
    // before it returns, and no later rows; the worker leaves at its next row.
    void stop();
    bool isRunning() const { return m_running; }
    // Rows delivered by the current or last search.
    int count() const { return m_count; }
    const CartSearchCriteria& criteria() const { return m_criteria; }

    // The search on the calling thread: each batch goes to 'rows', which answers false to
    // stop. 0 (also when stopped) or a StationDatabaseError code, reported through
    // ErrorTextFromErr ("There was a problem searching the Reredurid"); 'found' gets the
    // number of rows delivered.
    int run(const CartSearchCriteria& criteria, const std::function<bool(const QList<CartSearchRow>&)>& rows,
            int* found = nullptr);

    // The rows of carts already listed, read again when they have changed: on the calling
    // thread, through the connection of the Station Database given to setStation(), which
    // lives on that thread. The criteria of the last search are not applied again (a listed
    // cart stays listed), but the file facts its filters show are read afresh. Carts without
    // a record are left out. 0 or a StationDatabaseError code (written to the diagnostic
    // log, and to lastError()).
    int readRows(const QList<int>& carts, QList<CartSearchRow>& rows);

    QString lastError() const { return m_lastError; }

Q_SIGNALS:
    void rowsFound(const QList<CartSearchRow>& rows);
    // The search went through to its end.
    void finished(int count);
    // stop() ended it.
    void stopped(int count);
    // It failed; the message was reported (and shown) through ErrorTextFromErr.
    void failed(const QString& message);

private:
    void deliver(quint64 generation, const QList<CartSearchRow>& rows, SearchWorker& worker);
    void end(quint64 generation, int code, const QString& description, bool wasStopped);

    QString m_file;
    QString m_connectString;
    QString m_stationConnection;
    CartSearchCriteria m_criteria;
    // The memory of the rows, kept from one search to the next (shared with the workers).
    std::shared_ptr<CartRowStorage> m_storage;
    std::unique_ptr<SearchWorkers> m_workers;
    bool m_running = false;
    int m_count = 0;
    QString m_lastError;
};

Q_DECLARE_METATYPE(CartSearchRow)
