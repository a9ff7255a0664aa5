/*
 * Tests the quit dialog's starting state and each way it can end. A letter key both chooses and
 * confirms an option from wherever the focus is, OK confirms the checked option, and Escape,
 * Cancel or closing answer 0 with a Rejected result. Answers are 1 for logout, 2 for quit and 0
 * for none. The last test drives the static ask through whenModalShown, which hands a callback the
 * modal widget, so the key is typed while ask is still waiting.
 */
#include "app/ui/frmQuit.h"
#include "support/ui/ModalDriver.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The dialog answers 0 until something confirms it, and Quit is checked at the start; the
// findChild checks tie the public members to their object names.
TEST(frmQuit, StartsWithQuitSelectedAndNoAnswer)
{
    frmQuit dialog;
    EXPECT_EQ(dialog.windowTitle(), "Quit From Havrel?");
    EXPECT_EQ(dialog.optLogout->text(), "&Logout from Havrel, allowing another user to Logon.");
    EXPECT_EQ(dialog.optQuit->text(), "&Quit from Havrel, and return to Windows(TM).");
    EXPECT_EQ(dialog.lblQuitDescription->text(),
              "If you want to allow another user to Logon, choose Logout to leave any carts running. "
              "If you have finished, choose Quit instead.");
    EXPECT_EQ(dialog.cmdOK->text(), "OK");
    EXPECT_EQ(dialog.cmdCancel->text(), "Cancel");
    EXPECT_TRUE(dialog.optQuit->isChecked());
    EXPECT_FALSE(dialog.optLogout->isChecked());
    EXPECT_EQ(dialog.answer(), 0);
    EXPECT_EQ(dialog.findChild<QRadioButton*>("optLogout"), dialog.optLogout);
    EXPECT_EQ(dialog.findChild<QPushButton*>("cmdCancel"), dialog.cmdCancel);
}

// Which widget has the key typed at it: the dialog, or a control inside it.
using Target = std::function<QWidget*(frmQuit&)>;
// Each helper picks the widget that receives the key in a case, so the same letter is tried on the
// dialog itself and on its buttons and radio options.
QWidget* onDialog(frmQuit& d) { return &d; }
QWidget* onLogout(frmQuit& d) { return d.optLogout; }
QWidget* onQuit(frmQuit& d) { return d.optQuit; }
QWidget* onOK(frmQuit& d) { return d.cmdOK; }
QWidget* onCancel(frmQuit& d) { return d.cmdCancel; }

TEST(frmQuit, LetterChoosesAndConfirmsWhereverTheFocusIs)
{
    struct Case {
        char key;
        Target target;
        int expected;
    };
    // A letter in either case gives the same answer whatever widget has it: 'l' or 'L' gives 1,
    // and 'q' or 'Q' gives 2. For example, {'q', onOK, 2} means a 'q' typed at OK still answers 2.
    const Case cases[] = {{'l', onDialog, 1}, {'L', onQuit, 1}, {'l', onCancel, 1},
                          {'q', onOK, 2},     {'Q', onLogout, 2}, {'Q', onDialog, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key);
        frmQuit dialog;
        // Checking the other option first shows that the letter both selects and confirms: for an
        // expected 1, Quit stays checked, so 'l' must move the check to Logout before accepting.
        dialog.optLogout->setChecked(c.expected == 2);  // start on the other option
        dialog.show();
        QTest::keyClick(c.target(dialog), c.key);
        EXPECT_EQ(dialog.answer(), c.expected);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.isHidden());
        // The option named by the letter ends up checked, so the answer and the radio state agree.
        EXPECT_TRUE((c.expected == 1 ? dialog.optLogout : dialog.optQuit)->isChecked());
    }
}

TEST(frmQuit, LetterOfUnavailableOptionDoesNothing)
{
    struct Case {
        char key;
        // A pointer to member lets one table name either radio option of each fresh dialog.
        QRadioButton* frmQuit::*option;
        bool hide;
    };
    // For each option, the lower-case letter is tried against a disabled option and the upper-case
    // letter against a hidden one.
    const Case cases[] = {{'l', &frmQuit::optLogout, false},
                          {'L', &frmQuit::optLogout, true},
                          {'q', &frmQuit::optQuit, false},
                          {'Q', &frmQuit::optQuit, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << (c.hide ? " hidden" : " disabled"));
        frmQuit dialog;
        dialog.show();
        QRadioButton* option = dialog.*c.option;
        if (c.hide)
            option->hide();
        else
            option->setEnabled(false);
        // The key goes to the dialog; with its option unavailable nothing is chosen, so the answer
        // stays 0, the dialog stays shown and Quit remains checked.
        QTest::keyClick(&dialog, c.key);
        EXPECT_EQ(dialog.answer(), 0);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.optQuit->isChecked());
    }
}

// With Ctrl held, 'q' is not taken as the Quit letter.
TEST(frmQuit, ModifiedLetterDoesNotConfirm)
{
    frmQuit dialog;
    dialog.show();
    QTest::keyClick(&dialog, 'q', Qt::ControlModifier);
    EXPECT_EQ(dialog.answer(), 0);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(frmQuit, OKConfirmsTheSelectedOption)
{
    // Each pair clicks an option and then OK: Quit gives 2, Logout gives 1, and the dialog hides
    // either way.
    for (const auto& [choose, expected] : {std::pair{&frmQuit::optQuit, 2}, std::pair{&frmQuit::optLogout, 1}}) {
        frmQuit dialog;
        dialog.show();
        QTest::mouseClick(dialog.*choose, Qt::LeftButton);
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_EQ(dialog.answer(), expected);
        EXPECT_TRUE(dialog.isHidden());
    }
}

TEST(frmQuit, EscapeCancelAndCloseAnswerNothing)
{
    // Four ways to dismiss are tried: Escape at the dialog, Escape at a radio option, a click on
    // Cancel, and close().
    const std::function<void(frmQuit&)> ways[] = {
        [](frmQuit& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](frmQuit& d) { QTest::keyClick(d.optLogout, Qt::Key_Escape); },
        [](frmQuit& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); },
        [](frmQuit& d) { d.close(); },
    };
    for (const auto& dismiss : ways) {
        frmQuit dialog;
        dialog.show();
        // Logout is clicked first so an option is selected; dismissing must still answer 0 rather
        // than the checked option's 1.
        QTest::mouseClick(dialog.optLogout, Qt::LeftButton);
        dismiss(dialog);
        EXPECT_EQ(dialog.answer(), 0);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.isHidden());
    }
}


// ask(&owner) must show the dialog modally with owner as its parent and return the answer the
// dialog reached.
TEST(frmQuit, AskShowsModallyOverOwnerAndAnswers)
{
    QWidget owner;
    owner.show();
    QWidget* shownOver = nullptr;
    bool wasQuitDialog = false;
    whenModalShown([&](QWidget* modal) {
        wasQuitDialog = qobject_cast<frmQuit*>(modal) != nullptr;
        shownOver = modal->parentWidget();
        // 'q' picks and confirms Quit, which should end ask with 2.
        QTest::keyClick(modal, 'q');
        if (modal->isVisible())  // the key failed: end the dialog so the test can report it
            modal->close();
    });
    EXPECT_EQ(frmQuit::ask(&owner), 2);
    EXPECT_TRUE(wasQuitDialog);
    EXPECT_EQ(shownOver, &owner);
}

}  // namespace
