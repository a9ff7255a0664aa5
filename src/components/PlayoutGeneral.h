#pragma once

#include "components/PlayRecord.h"
#include "components/PlayoutInterface.h"
#include "components/StationAudioFormat.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class HavrelLibrary;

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
    // Several settings (name, value) stored in one transaction: all of them, or on a failure none.
    int setSettings(const QList<std::pair<QString, QString>>& values);

    // The settings other parts read; each getter answers its default when the setting is
    // not stored (or no Station Database is open), each setter 0 or an error code and
    // refuses a value outside its range.
    StationAudioFormat mainAudioFormat() const;
    int setMainAudioFormat(const StationAudioFormat& format);
    // Percent, 0 (off) to 100.
    double normaliseLevel() const;
    int setNormaliseLevel(double percent);
    // Loudness normalisation of imported audio, in place of the peak's: the integrated
    // loudness to reach (LUFS; nothing when off) and the true peak the gain may not lift the
    // audio above (dBTP).
    static constexpr double MinLoudnessTarget = -70.0;
    static constexpr double MaxLoudnessTarget = 0.0;
    static constexpr double DefaultLoudnessTarget = -23.0;
    static constexpr double MinTruePeakCeiling = -20.0;
    static constexpr double MaxTruePeakCeiling = 0.0;
    static constexpr double DefaultTruePeakCeiling = -1.0;
    std::optional<double> loudnessTarget() const;
    int setLoudnessTarget(std::optional<double> lufs);
    double truePeakCeiling() const;
    int setTruePeakCeiling(double dbtp);
    // The import levels that are given, stored together (a loudness target given as absent
    // turns it off): all of them, or when one is refused or cannot be stored, none.
    struct ImportLevelChanges {
        std::optional<double> normaliseLevel;
        std::optional<std::optional<double>> loudnessTarget;
        std::optional<double> truePeakCeiling;
    };
    int setImportLevels(const ImportLevelChanges& changes);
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
