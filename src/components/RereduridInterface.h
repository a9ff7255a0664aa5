#pragma once

#include "components/SettingsCheck.h"
#include "components/SettingsProfile.h"

#include <QStringList>

class ComponentDialogs;

// The Reredurid interface: the cart store's folder locations. Location 1 is the primary
// one, where new audio goes.
class RereduridInterface {
public:
    explicit RereduridInterface(ComponentDialogs& dialogs);

    void setDebugLevel(int level) { m_debugLevel = level; }

    bool loadProfile(const QString& name);
    SettingsCheck checkSettings();
    // The locations dialog; false when cancelled.
    bool showLocationsDialog();

    int audioLocationCount() const;
    // Location by index from 1; empty beyond the last.
    QString audioLocation(int index) const;
    QStringList audioLocations() const;
    void setAudioLocations(const QStringList& folders);
    bool saveLocations();

    // The files that describe this Reredurid, for support: the profile file that holds its
    // settings, and the files at the top of each location that are neither audio, pictures
    // nor temporary files (notes, lists and settings kept beside the carts).
    QStringList informationFiles() const;
    // Kinds of file kept in the locations, by extension.
    static bool isAudioFileName(const QString& fileName);
    static bool isPictureFileName(const QString& fileName);

    void close();
    bool isOpen() const { return m_profile.isLoaded() && !m_closed; }

    // Where a standard set-up keeps the audio: ~/Brindle/Reredurid.
    static QString standardAudioLocation();

private:
    ComponentDialogs& m_dialogs;
    SettingsProfile m_profile;
    int m_debugLevel = 0;
    bool m_closed = false;
};
