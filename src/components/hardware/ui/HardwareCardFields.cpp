/*
 * Builds one grid row per card and reads the rows back into HardwareCards. Each row has a driver
 * combo box, chip and offsets fields and an active-low box. A combo box index is a position in
 * kKinds, both when the box is filled from a setting and when value() reads it, so the items must
 * be added in kKinds order. The GPIO fields are enabled only while GPIO is chosen, and value()
 * reads them only for GPIO cards.
 */
#include "components/hardware/ui/HardwareCardFields.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

using Kind = HardwareCardSetting::Kind;

const std::array<Kind, 3> kKinds{Kind::None, Kind::Software, Kind::Gpio};

QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::Software: return QStringLiteral("Software card (monitor)");
    case Kind::Gpio: return QStringLiteral("GPIO chip");
    case Kind::None: break;
    }
    // Kind::None breaks out of the switch to reach this text.
    return QStringLiteral("Not driven here");
}

}  // namespace

HardwareCardFields::HardwareCardFields(QBoxLayout* layout, const HardwareCards& cards)
{
    auto* box = new QGroupBox(QStringLiteral("I/O cards driven by this workstation"));
    auto* grid = new QGridLayout(box);
    // The empty last heading sits over the active-low column, whose check box carries its own
    // label.
    const QStringList headings{QStringLiteral("Card"), QStringLiteral("Driver"), QStringLiteral("GPIO chip"),
                               QStringLiteral("Line offsets"), QString()};
    for (int column = 0; column < headings.size(); ++column)
        grid->addWidget(new QLabel(headings[column]), 0, column);
    for (int card = 1; card <= Hardware3_FN::CardCount; ++card) {
        const HardwareCardSetting& setting = cards[std::size_t(card - 1)];
        Row& row = m_rows[std::size_t(card - 1)];
        row.driver = new QComboBox;
        row.driver->setObjectName(QStringLiteral("cmbCard%1Driver").arg(card));
        for (Kind kind : kKinds)
            row.driver->addItem(kindText(kind));
        // The setting's kind is turned into its index in kKinds; for example, Gpio is at index 2.
        row.driver->setCurrentIndex(int(std::find(kKinds.begin(), kKinds.end(), setting.kind) - kKinds.begin()));
        row.chip = new QLineEdit(setting.chip);
        row.chip->setObjectName(QStringLiteral("txtCard%1Chip").arg(card));
        row.chip->setPlaceholderText(QStringLiteral("gpiochip0"));
        row.offsets = new QLineEdit(HardwareCardSettings::offsetsText(setting.offsets));
        row.offsets->setObjectName(QStringLiteral("txtCard%1Offsets").arg(card));
        row.offsets->setPlaceholderText(QStringLiteral("0, 1, 2 ... (e.g. 0-7,12)"));
        row.activeLow = new QCheckBox(QStringLiteral("Active low"));
        row.activeLow->setObjectName(QStringLiteral("chkCard%1ActiveLow").arg(card));
        row.activeLow->setChecked(setting.activeLow);
        // Capturing the row by value copies its four widget pointers, so the lambda needs nothing
        // of this object after the constructor returns.
        const auto enableGpioFields = [row] {
            const bool gpio = kKinds[std::size_t(row.driver->currentIndex())] == Kind::Gpio;
            for (QWidget* field : {static_cast<QWidget*>(row.chip), static_cast<QWidget*>(row.offsets),
                                   static_cast<QWidget*>(row.activeLow)})
                field->setEnabled(gpio);
        };
        QObject::connect(row.driver, &QComboBox::currentIndexChanged, row.driver, enableGpioFields);
        // setCurrentIndex ran before the connection, so this call is needed to put the fields in
        // the state of the loaded setting.
        enableGpioFields();
        grid->addWidget(new QLabel(QString::number(card)), card, 0);
        grid->addWidget(row.driver, card, 1);
        grid->addWidget(row.chip, card, 2);
        grid->addWidget(row.offsets, card, 3);
        grid->addWidget(row.activeLow, card, 4);
    }
    layout->addWidget(box);
}

std::optional<HardwareCards> HardwareCardFields::value(QString& problem) const
{
    HardwareCards cards;
    for (int card = 1; card <= Hardware3_FN::CardCount; ++card) {
        const Row& row = m_rows[std::size_t(card - 1)];
        // Cards not set to GPIO keep the values of a default-constructed setting, whatever their
        // fields hold.
        HardwareCardSetting& setting = cards[std::size_t(card - 1)];
        setting.kind = kKinds[std::size_t(row.driver->currentIndex())];
        if (setting.kind != Kind::Gpio)
            continue;
        setting.chip = row.chip->text().trimmed();
        setting.activeLow = row.activeLow->isChecked();
        const std::optional<QList<unsigned>> offsets = HardwareCardSettings::parseOffsets(row.offsets->text(), &problem);
        if (!offsets) {
            // parseOffsets has filled 'problem'; the card number is put in front of its text, as
            // in "Card 2: ".
            problem = QStringLiteral("Card %1: ").arg(card) + problem;
            return std::nullopt;
        }
        setting.offsets = *offsets;
        // An empty answer from problemOf means the card is usable. The first card with a problem
        // ends the read with nothing.
        problem = HardwareCardSettings::problemOf(card, setting);
        if (!problem.isEmpty())
            return std::nullopt;
    }
    return cards;
}
