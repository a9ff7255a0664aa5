#pragma once

#include "components/CartRecord.h"
#include "components/PlayRecord.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AudioSettings;
class HavrelLibrary;
class StationChanges;
class StationDatabase;

// The playout object: the Station Database of the profile's data location (or of the
// station's server), seen through three views. The object lives as long as any of its
// views.
//
// Every operation of the views answers 0 or a StationDatabaseError code (or an empty
// answer) and leaves lastErrorNumber() at 0 on success; on failure it holds the code and
// lastError() the description, which is also the current error, so that the calling
// procedure's brGeneral::ErrorTextFromErr(action, code) shows it.
//
// Carts added, changed and deleted and plays logged are made known through changes(): at
// once to this program, and to every other workstation through the change table.
class PlayoutInterface {
public:
    PlayoutInterface();
    ~PlayoutInterface();
    PlayoutInterface(const PlayoutInterface&) = delete;
    PlayoutInterface& operator=(const PlayoutInterface&) = delete;

    // Opens the Station Database in the data location when there is one (never creating
    // it), bringing its tables up to date.
    bool openStationDatabase(const QString& dataLocation);
    // Opens a Station Database file, creating it when asked. 0 or an error code.
    int openStationFile(const QString& file, bool create);
    // Opens the station's Station Database on the server by an ODBC connect string.
    int openStationServer(const QString& connectString);
    // Opens the Station Database 'name' on the server a profile names (never creating it,
    // as for the file). A connect string holding a password is refused: the driver reads
    // it from the database client's password file. False with lastError() saying why.
    bool openStationDatabaseOnServer(const QString& serverConnect, const QString& name);
    void closeStationDatabase();

    bool hasStationDatabase() const;
    QString stationDatabaseFile() const;
    QString connectionName() const;
    StationDatabase& database() const { return *m_database; }
    // The changes of the Station Database (see StationChanges).
    StationChanges& changes() const;

    static QString stationDatabaseFile(const QString& dataLocation);

    QString lastError() const;
    int lastErrorNumber() const;
    // Starts an operation: the last error is cleared; NoDatabase when none is open.
    int beginCall() const;

private:
    std::unique_ptr<StationDatabase> m_database;
};

// An audio format as the station keeps it for the Reredurid and for recording: the WAV
// format tag (1 = PCM), sample rate, channels, bits per sample and, for compressed
// formats, the bit rate. Kept as "tag,rate,channels,bits,bitrate".
struct StationAudioFormat {
    int FormatTag = 1;
    int SampleRate = 44100;
    int Channels = 2;
    int BitsPerSample = 16;
    int BitRate = 0;

    QString toText() const;
    // Absent when the text is not such a format.
    static std::optional<StationAudioFormat> fromText(const QString& text);
    bool isValid() const;

    bool operator==(const StationAudioFormat&) const = default;
};

// Station-wide playout settings and the station's computers.
class PlayoutGeneral {
public:
    // Bit of the numbering options: cart numbers are read from the digits of a file name.
    static constexpr int NumberFromFileNameDigits = 4096;
    // Level-trigger modes of the recorder.
    static constexpr int LevelTriggerNever = 0;
    static constexpr int LevelTriggerAsk = 1;
    static constexpr int LevelTriggerAlways = 2;

    explicit PlayoutGeneral(std::shared_ptr<PlayoutInterface> playout) : m_playout(std::move(playout)) {}
    void setDebugLevel(int level) { m_debugLevel = level; }
    // Opens the Station Database of the library's data location, or the one on the
    // station's server when the library names a server.
    void setHavrelLibrary(HavrelLibrary* library);
    PlayoutInterface& playout() const { return *m_playout; }

    // Computers, by number.
    QList<StationComputer> computers() const;
    // Adds the computer, or renames it when its number is known. 0 or an error code.
    int addComputer(int number, const QString& name);
    // The computer's name; empty when the number has no computer.
    QString computerName(int number) const;

    // Any station setting by name, with the default for a setting not stored.
    QString setting(const QString& name, const QString& defaultValue = {}) const;
    int setSetting(const QString& name, const QString& value);

    // The settings other parts read; each getter answers its default when the setting is
    // not stored (or no Station Database is open), each setter 0 or an error code and
    // refuses a value outside its range.
    StationAudioFormat mainAudioFormat() const;
    int setMainAudioFormat(const StationAudioFormat& format);
    // Percent, 0 (off) to 100.
    double normaliseLevel() const;
    int setNormaliseLevel(double percent);
    bool autoTop() const;
    int setAutoTop(bool on);
    bool linkAllowed() const;
    int setLinkAllowed(bool allowed);
    bool freeDbLookupAllowed() const;
    int setFreeDbLookupAllowed(bool allowed);
    int numberingOptions() const;
    int setNumberingOptions(int flags);
    bool numberFromFileNameDigits() const { return (numberingOptions() & NumberFromFileNameDigits) != 0; }
    QString reconciliationSettingsFile() const;
    int setReconciliationSettingsFile(const QString& path);
    StationAudioFormat recordingFormat() const;
    int setRecordingFormat(const StationAudioFormat& format);
    int levelTriggerMode() const;
    int setLevelTriggerMode(int mode);
    // Percent, 0 to 100.
    double levelTriggerLevel() const;
    int setLevelTriggerLevel(double percent);
    // The station's cart numbers run from the first to the last.
    int firstCartNumber() const;
    int lastCartNumber() const;
    int setCartNumberRange(int first, int last);

private:
    int settingInt(const QString& name, int defaultValue) const;
    double settingDouble(const QString& name, double defaultValue) const;
    StationAudioFormat formatSetting(const QString& name) const;
    int setFormatSetting(const QString& name, const StationAudioFormat& format);

    std::shared_ptr<PlayoutInterface> m_playout;
    HavrelLibrary* m_library = nullptr;
    int m_debugLevel = 0;
};

// The audio side of the Station Database: carts.
class PlayoutAudio {
public:
    explicit PlayoutAudio(std::shared_ptr<PlayoutInterface> playout) : m_playout(std::move(playout)) {}
    void setDebugLevel(int level) { m_debugLevel = level; }
    void setAudioSettings(AudioSettings* settings) { m_audioSettings = settings; }
    // Ready for use; logs when no Station Database was found.
    bool initialise();
    PlayoutInterface& playout() const { return *m_playout; }

    // The cart with the number; absent when there is none (lastErrorNumber() 0) or on a
    // failure (lastErrorNumber() says which).
    std::optional<CartRecord> cart(int number) const;
    // The same as a code: 0, NoSuchCart, CartOutOfRange or another failure.
    int readCart(int number, CartRecord& record) const;
    // Stores the record under record.CartNumber (added or replaced, with its pictures, in
    // one transaction). 0 or an error code; nothing changes on failure.
    int writeCart(const CartRecord& record);
    // A change of the stored cart: given the record as it is stored now (a fresh record with
    // the number when the cart has none; 'exists' says which), it changes the fields its
    // caller owns and answers true, or false to store nothing.
    using CartChange = std::function<bool(CartRecord& record, bool exists)>;
    // Reads the cart, lets 'change' change it and stores the result, in one transaction
    // that holds back every other workstation's change of the cart from the read to the
    // write, so that fields written by others meanwhile are never put back as they were.
    // 'stored' receives the record as stored. 0, ChangeStopped when the change answered
    // false, or another error code; nothing changes unless it answers 0.
    int changeCart(int number, const CartChange& change, CartRecord* stored = nullptr);
    // Removes the cart and its pictures; a cart that does not exist is already removed.
    int deleteCart(int number);
    bool cartExists(int number) const;
    // The first cart number from 'from' to 'to' that holds no cart; absent when every one
    // does (or on a failure).
    std::optional<int> firstFreeCart(int from, int to) const;
    // The first existing cart number above 'after'; absent after the last.
    std::optional<int> nextCartNumber(int after) const;
    // The existing cart numbers from 'from' to 'to', ascending.
    QList<int> cartNumbers(int from, int to) const;
    // The cart's Length in seconds; -1 for a cart without audio or without a record.
    double cartDuration(int number) const;
    // Sets the five last plays of the stored cart to none. 0 or an error code.
    int eraseLastPlays(int number);

private:
    int checkCartNumber(int number) const;
    // The stored record of a valid cart number, inside or outside a transaction; with
    // 'forChange' its rows stay locked for the transaction. 0, NoSuchCart or a failure.
    int readStoredCart(int number, bool forChange, CartRecord& record) const;

    std::shared_ptr<PlayoutInterface> m_playout;
    AudioSettings* m_audioSettings = nullptr;
    int m_debugLevel = 0;
};

// Play logs and the scheduled log.
class PlayoutLogging {
public:
    explicit PlayoutLogging(std::shared_ptr<PlayoutInterface> playout) : m_playout(std::move(playout)) {}
    void setDebugLevel(int level) { m_debugLevel = level; }
    PlayoutInterface& playout() const { return *m_playout; }

    // Logs a play; the cart's last plays and play count follow in the same transaction.
    int addPlay(const PlayRecord& play);
    // The plays of one day from 'fromTime' to 'toTime' (seconds, inclusive), by time.
    QList<PlayRecord> playsOfDay(int dayNumber, double fromTime = 0.0, double toTime = 86400.0) const;
    // The plays from the first to the last day of carts from the first to the last cart
    // number, by day and time.
    QList<PlayRecord> plays(int firstDay, int lastDay, int firstCart, int lastCart) const;

    // The scheduled log.
    int addScheduledItems(const QList<ScheduledItem>& items);
    // -1 on a failure.
    int scheduledItemCount() const;
    QList<ScheduledItem> scheduledItems() const;
    // Empties the scheduled log in one transaction. 0 or an error code.
    int removeAllScheduledItems();

private:
    std::shared_ptr<PlayoutInterface> m_playout;
    int m_debugLevel = 0;
};
