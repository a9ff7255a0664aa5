#pragma once

#include "components/hardware/IoLines.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

class SettingsProfile;

// Which of the station's I/O cards this workstation drives, and how: kept in its settings
// profile, since the wiring of a card to a machine belongs to that machine.
struct HardwareCardSetting {
    enum class Kind { None, Software, Gpio };

    Kind kind = Kind::None;
    // A GPIO card: the chip ("gpiochip0", its path, label or number), the chip's line
    // offset of each card position in order (empty: positions 1, 2, ... on offsets 0, 1,
    // ...), and whether the card's outputs are active when low.
    QString chip;
    QList<unsigned> offsets;
    bool activeLow = false;

    bool operator==(const HardwareCardSetting&) const = default;
};

using HardwareCards = std::array<HardwareCardSetting, Hardware3_FN::CardCount>;

namespace HardwareCardSettings {

HardwareCards read(const SettingsProfile& profile);
void write(SettingsProfile& profile, const HardwareCards& cards);

// The kinds as the profile and the command line name them: "none", "software", "gpio".
QString kindName(HardwareCardSetting::Kind kind);
std::optional<HardwareCardSetting::Kind> kindFromName(const QString& name);

// Offsets written as numbers and ranges separated by commas ("0-7, 12"), at most one per
// card position; nothing, with 'problem' saying why, for anything else.
std::optional<QList<unsigned>> parseOffsets(const QString& text, QString* problem = nullptr);
// The shortest text parseOffsets reads back as the same offsets.
QString offsetsText(const QList<unsigned>& offsets);

// Why a card's setting cannot be used (empty when it can): a GPIO card needs a chip.
QString problemOf(int card, const HardwareCardSetting& setting);

}  // namespace HardwareCardSettings
