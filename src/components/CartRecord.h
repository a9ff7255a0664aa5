#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <optional>

// One cart of the Reredurid: every field the cart editor, the import, the players and the
// reports read or write. Member names are the field names the station's staff and support
// notes use. A cart is addressed by its cart number; a record that has never been stored
// has the values given here.
struct CartRecord {
    // Cart numbers are positive; 0 means "no cart" (a loose file).
    static constexpr int MinCartNumber = 1;
    static constexpr int MaxCartNumber = 99999999;
    static constexpr int MaxDescriptionLength = 50;
    static constexpr int LastPlayCount = 5;

    // Audio ending codes.
    static constexpr int AudioEndNotSpecified = 0;
    static constexpr int AudioEnds = 1;
    static constexpr int AudioFades = 2;
    static constexpr int AudioSustain = 4;
    static constexpr int AudioSlowFade = 8;

    // System colour codes: button text and button face.
    static constexpr std::uint32_t DefaultForeColour = 0x80000012u;
    static constexpr std::uint32_t DefaultBackColour = 0x8000000Fu;

    // Hardware cue types (bits 10 and up of a cue value).
    static constexpr int CueClear = 0;
    static constexpr int CueSet = 1;
    static constexpr int CueFlash = 2;
    static constexpr int CuePulse = 3;

    int CartNumber = 0;
    QString FileName;

    // Description line 1 and lines 2 and 3 (DescriptionLine[0] is line 2).
    QString Description;
    std::array<QString, 2> DescriptionLine;
    QString Category;
    QString OutCue;
    int AudioEnding = AudioEndNotSpecified;
    std::uint32_t BackColour = DefaultBackColour;
    std::uint32_t ForeColour = DefaultForeColour;

    QString Notes;
    QString NotesRtf;
    QString DabText;
    QString DabRtf;
    QString WebNotes;
    QString ArtistWebLink;
    QString OnlineStoreRef;

    // Copyright details.
    QString ProductTitle;
    QString MusicTitle;
    QString RecordLabel;
    QString RecordNumber;
    QString Composer;
    QString Performer;
    QString Publisher;
    QString CopyrightCode;
    QString RightsManagementRef;
    QString TotalDuration;
    QString MusicDuration;

    // Air window: a null date means no restriction; times are seconds after midnight.
    QDate AirStartDate;
    int AirStartTime = 0;
    QDate AirEndDate;
    int AirEndTime = 0;

    QString Client;
    QString SchedulerID;
    QString Originator;
    QDate OriginationDate;

    // Picture files stored with the cart, in display order.
    QStringList Pictures;

    // The five most recent plays, newest first; an invalid date is an empty slot.
    // LastPlayBy is the computer (playout location) number.
    std::array<QDateTime, LastPlayCount> LastPlayDate;
    std::array<int, LastPlayCount> LastPlayBy{};
    // Every play recorded for the cart (the play statistics kept beside the last plays).
    int PlayCount = 0;

    QString LinkedFile;

    // Timing markers in seconds. Length is the measured duration of the audio; a negative
    // Length means the cart has no audio.
    float Length = -1.0f;
    float Start = 0.0f;
    float End = 0.0f;
    float IntroStart = 0.0f;
    float IntroEnd = 0.0f;
    float Extro = 0.0f;
    float HookStart = 0.0f;
    float HookEnd = 0.0f;
    float LoopStart = 0.0f;
    float LoopEnd = 0.0f;
    // Times the loop plays; 0 = for ever.
    int MaxLoop = 10;
    // 1: jump to the loop end when the loop is ended early.
    int LoopJump = 0;

    // Hardware cues (line in bits 0-9, type above; 0 = none).
    std::uint16_t IntroStartCue = 0;
    std::uint16_t IntroEndCue = 0;
    std::uint16_t ExtroCue = 0;
    std::uint16_t HookStartCue = 0;
    std::uint16_t HookEndCue = 0;

    // Description line n (1 to 3); empty text for any other n.
    QString descriptionLine(int line) const;
    void setDescriptionLine(int line, const QString& text);

    bool hasAudio() const { return Length >= 0.0f; }
    bool loops() const { return LoopStart > 0.0f; }

    // Date and time joined; invalid when the date is null.
    QDateTime AirStart() const;
    QDateTime AirEnd() const;

    // Records a play among the five last plays, keeping the five newest, newest first.
    void addLastPlay(const QDateTime& when, int computerNumber);
    void eraseLastPlays();

    // Why the record cannot be stored (empty when it can): cart number out of range,
    // description lines over 50 characters.
    QString validate() const;

    static bool isValidCartNumber(qint64 number) { return number >= MinCartNumber && number <= MaxCartNumber; }

    // Hardware cue values.
    static std::uint16_t packCue(int line, int type);
    static int cueLine(std::uint16_t cue) { return cue & 0x3FF; }
    static int cueType(std::uint16_t cue) { return cue >> 10; }

    // Every field by its name, for transport documents. Numbered fields are flattened:
    // "DescriptionLine2", "DescriptionLine3", "LastPlayDate1".."LastPlayDate5",
    // "LastPlayBy1".."LastPlayBy5"; "Pictures" is a string list; dates are QDate and
    // date-times QDateTime (ISO text is accepted back).
    QVariantMap toVariantMap() const;
    // The record from such a map; fields not in the map keep their defaults. Absent (with
    // the reason in 'problem') when a value has the wrong type, e.g. text for a number.
    static std::optional<CartRecord> fromVariantMap(const QVariantMap& map, QString* problem = nullptr);
    // Every key toVariantMap writes, in a fixed order.
    static QStringList fieldNames();

    bool operator==(const CartRecord&) const = default;
};
