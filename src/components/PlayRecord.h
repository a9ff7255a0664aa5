#pragma once

#include <QString>

// One play of a cart, as the playout side logs it in the Station Database.
struct PlayRecord {
    // Bit 0 of Flags: the play counts for computer 0's location (the reports' test).
    static constexpr int FlagComputerZero = 1;

    int CartNumber = 0;
    int DayNumber = 0;           // days since 30 December 1899
    double TimeOfDay = 0.0;      // seconds after midnight
    double PlayedDuration = 0.0; // seconds the play lasted
    int ComputerNumber = 0;      // the playout location
    int Flags = 0;
    QString User;                // who was logged on at the time
    QString PlayReference;
    QString LogReference;        // the scheduled log item's reference
    QString Player;              // the player that played it
    QString Hardware;            // the hardware in use
    // The logging workstation's own id of the play: a play sent again (after a failure whose
    // outcome was not known) is stored once. Empty for a play logged without one.
    QString PlayId;

    bool operator==(const PlayRecord&) const = default;
};

// One item of the scheduled log.
struct ScheduledItem {
    int DayNumber = 0;
    double TimeOfDay = 0.0;
    int CartNumber = 0;
    int ItemType = 0;  // the scheduler's kind of item (music, advert, link ...)
    QString Description;
    double Duration = 0.0;
    QString Reference;

    bool operator==(const ScheduledItem&) const = default;
};

// A computer of the station: a playout location.
struct StationComputer {
    int Number = 0;
    QString Name;

    bool operator==(const StationComputer&) const = default;
};
