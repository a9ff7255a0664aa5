/*
 * Drives the real Audio Settings dialog through ModalDriver. The callback runs while the dialog is
 * shown, edits card fields by object name and presses OK. editAudioSettings returns true once the
 * dialog is accepted and leaves the edited values in choice.
 */
#include "components/ui/QtComponentDialogs.h"
#include "support/TestEnvironment.h"
#include "support/ui/ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using Kind = HardwareCardSetting::Kind;

// The Audio Settings dialog edits the cards this workstation drives.
using HardwareCardFieldsTest = HavrelTest;

TEST_F(HardwareCardFieldsTest, TheAudioSettingsEditTheCardsAndRefuseUnusableOnes)
{
    QtComponentDialogs dialogs;
    AudioSettingsChoice choice;
    choice.numberPlayers = 4;
    choice.hardwareCards[1] = {Kind::Software, {}, {}, false};

    whenModalShown([](QWidget* d) {
        auto* driver1 = d->findChild<QComboBox*>("cmbCard1Driver");
        ASSERT_NE(driver1, nullptr);
        EXPECT_EQ(d->findChild<QComboBox*>("cmbCard2Driver")->currentText(), "Software card (monitor)");
        EXPECT_FALSE(d->findChild<QLineEdit*>("txtCard1Chip")->isEnabled());
        driver1->setCurrentIndex(2);  // GPIO
        EXPECT_TRUE(d->findChild<QLineEdit*>("txtCard1Chip")->isEnabled());

        setText(d, "txtCard1Offsets", "0-7, 7");
        setText(d, "txtCard1Chip", "gpiochip1");
        // OK with an offset given twice keeps the dialog open and shows the problem, prefixed with
        // its card. A blank chip name is refused the same way on the next try.
        click(d, "cmdOK");
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->findChild<QLabel*>("lblProblem")->text(), "Card 1: The line offset 7 is given twice");
        setText(d, "txtCard1Offsets", "0-7, 12");
        setText(d, "txtCard1Chip", " ");
        click(d, "cmdOK");
        EXPECT_EQ(d->findChild<QLabel*>("lblProblem")->text(),
                  "Card 1 is driven through GPIO: name its chip, such as gpiochip0");
        setText(d, "txtCard1Chip", "gpiochip1");
        d->findChild<QCheckBox*>("chkCard1ActiveLow")->setChecked(true);
        // Index 0 turns card 2 back into the default setting, so the expected cards hold card 1
        // only.
        d->findChild<QComboBox*>("cmbCard2Driver")->setCurrentIndex(0);
        click(d, "cmdOK");
    });
    ASSERT_TRUE(dialogs.editAudioSettings(choice));
    HardwareCards expected;
    // "0-7, 12" is stored as nine offsets in order, with active low set from the checkbox. The
    // player count passes through unchanged.
    expected[0] = {Kind::Gpio, "gpiochip1", {0, 1, 2, 3, 4, 5, 6, 7, 12}, true};
    EXPECT_EQ(choice.hardwareCards, expected);
    EXPECT_EQ(choice.numberPlayers, 4);
}

}  // namespace
