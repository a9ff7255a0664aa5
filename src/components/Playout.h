#pragma once

#include <QString>

#include <memory>

class AudioSettings;
class HavrelLibrary;

// The playout object: the Station Database of the profile's data location, seen through
// three views. The object lives as long as any of its views.
class PlayoutInterface {
public:
    PlayoutInterface();
    ~PlayoutInterface();
    PlayoutInterface(const PlayoutInterface&) = delete;
    PlayoutInterface& operator=(const PlayoutInterface&) = delete;

    // Opens the Station Database in the data location when there is one.
    bool openStationDatabase(const QString& dataLocation);
    bool hasStationDatabase() const;
    QString stationDatabaseFile() const { return m_file; }
    QString connectionName() const { return m_connection; }

    static QString stationDatabaseFile(const QString& dataLocation);

private:
    void closeStationDatabase();

    QString m_connection;
    QString m_file;
};

// Station-wide playout settings.
class PlayoutGeneral {
public:
    explicit PlayoutGeneral(std::shared_ptr<PlayoutInterface> playout) : m_playout(std::move(playout)) {}
    void setDebugLevel(int level) { m_debugLevel = level; }
    // Opens the Station Database of the library's data location.
    void setHavrelLibrary(HavrelLibrary* library);
    PlayoutInterface& playout() const { return *m_playout; }

private:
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

private:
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

private:
    std::shared_ptr<PlayoutInterface> m_playout;
    int m_debugLevel = 0;
};
