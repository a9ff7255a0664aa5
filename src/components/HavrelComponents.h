#pragma once

#include <QString>

#include <memory>

class AudioSettings;
class ChangePoller;
class DirectoryInterface;
class HavrelLibrary;
class PlayoutAudio;
class PlayoutGeneral;
class PlayoutLogging;
class PlayQueue;
class RereduridInterface;

// The component references of a run: created once at start-up in a fixed order, held
// for the whole run and released at shut-down in a fixed order.
struct HavrelComponents {
    HavrelComponents();
    ~HavrelComponents();
    HavrelComponents(const HavrelComponents&) = delete;
    HavrelComponents& operator=(const HavrelComponents&) = delete;

    std::unique_ptr<HavrelLibrary> havrel;
    std::unique_ptr<DirectoryInterface> directory;
    std::unique_ptr<AudioSettings> audioSettings;
    std::unique_ptr<RereduridInterface> reredurid;
    std::unique_ptr<PlayoutGeneral> playoutGeneral;
    std::unique_ptr<PlayoutAudio> playoutAudio;
    std::unique_ptr<PlayoutLogging> playoutLogging;
    // This workstation's plays on their way to the Station Database (the players log
    // through it).
    std::unique_ptr<PlayQueue> playQueue;
    QString profileName;
    // Bring the changes other workstations make to the Station Database and the Directory
    // (see watchChanges).
    std::unique_ptr<ChangePoller> stationChanges;
    std::unique_ptr<ChangePoller> directoryChanges;

    // Starts polling the changes of the Station Database and the Directory, on the calling
    // thread (the main window's), whichever of them exist.
    void watchChanges();
    // Releases whatever exists: the change pollers and the queue of plays (what waits stays
    // queued), the Reredurid, then the Directory, Audio Settings and the playout views
    // (Audio, Logging, General), then the Havrel library.
    void release();
};
