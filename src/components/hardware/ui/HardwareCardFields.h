#pragma once

#include "components/hardware/HardwareCardSettings.h"

#include <QString>

#include <array>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The Audio Settings' fields for the I/O cards this workstation drives: for each card, its
// driver (none, software or GPIO) and, for GPIO, the chip, the line offsets of its
// positions and whether it is active-low.
class HardwareCardFields {
public:
    // Adds the fields, filled from 'cards', to 'layout'.
    HardwareCardFields(QBoxLayout* layout, const HardwareCards& cards);

    // The cards as entered; nothing, with 'problem' saying why, when they cannot be used.
    std::optional<HardwareCards> value(QString& problem) const;

private:
    struct Row {
        QComboBox* driver = nullptr;
        QLineEdit* chip = nullptr;
        QLineEdit* offsets = nullptr;
        QCheckBox* activeLow = nullptr;
    };
    std::array<Row, Hardware3_FN::CardCount> m_rows;
};
