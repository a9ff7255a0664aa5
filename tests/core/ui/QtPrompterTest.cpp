/*
 * Tests how a MessagePrompt becomes a QMessageBox, and how QtPrompter::message shows the box and
 * turns a click or key into a PromptAnswer. buildMessageBox is checked directly for buttons, icon,
 * default and escape buttons, and title. message is run against a real modal box, which
 * whenModalShown answers from inside its event loop. The message tests also require the box to
 * show an arrow cursor and to hand the caller's busy cursor back untouched.
 */
#include "core/ui/QtPrompter.h"
#include "support/ui/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One prompt and the box it should produce. MessagePrompt is given as text, buttons, icon, an
// optional default answer and an optional title.
struct BoxCase {
    const char* name;
    MessagePrompt prompt;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton escapeButton;
    const char* title;
};

// Lets googletest print only the case name when a check fails.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class BuildMessageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BuildMessageBox, SetsButtonsIconDefaultAndTitle)
{
    const BoxCase& c = GetParam();
    // buildMessageBox hands back ownership of the box, so the unique_ptr deletes it at the end of
    // the test.
    const std::unique_ptr<QMessageBox> box = buildMessageBox(c.prompt);

    EXPECT_EQ(box->text(), c.prompt.text);
    EXPECT_EQ(box->standardButtons(), c.buttons);
    EXPECT_EQ(box->icon(), c.icon);
    ASSERT_NE(box->button(c.defaultButton), nullptr);
    // defaultButton returns a QPushButton, so it is cast before comparing it with the
    // QAbstractButton that button gives.
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(c.defaultButton));
    EXPECT_EQ(box->escapeButton(), box->button(c.escapeButton));
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.title));
}

// The cases give the mapping. Exclamation becomes Warning, Stop becomes Critical and None becomes
// NoIcon. With no default answer, or one not among the buttons, the first button is the default.
// Escape goes to Cancel when present, else No, else Ok. An empty title gives one fixed title.
INSTANTIATE_TEST_SUITE_P(
    Prompts, BuildMessageBox,
    ::testing::Values(
        BoxCase{"OkInformationUntitled", {"Done.", PromptButtons::Ok, PromptIcon::Information, {}, {}},
                QMessageBox::Ok, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, "Havrel"},
        BoxCase{"OkCancelExclamationCancelDefault",
                {"Overwrite?", PromptButtons::OkCancel, PromptIcon::Exclamation, PromptAnswer::Cancel, "Save Cart"},
                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Warning, QMessageBox::Cancel, QMessageBox::Cancel,
                "Save Cart"},
        BoxCase{"YesNoQuestionNoDefault", {"Delete?", PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No, {}},
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::No, QMessageBox::No,
                "Havrel"},
        BoxCase{"YesNoCancelStopFirstDefault", {"Keep?", PromptButtons::YesNoCancel, PromptIcon::Stop, {}, {}},
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Critical, QMessageBox::Yes,
                QMessageBox::Cancel, "Havrel"},
        BoxCase{"DefaultNotInSetFallsBackToFirst", {"Go?", PromptButtons::YesNo, PromptIcon::None, PromptAnswer::Ok, {}},
                QMessageBox::Yes | QMessageBox::No, QMessageBox::NoIcon, QMessageBox::Yes, QMessageBox::No,
                "Havrel"}),
    [](const auto& info) { return std::string(info.param.name); });


struct AnswerCase {
    const char* name;
    MessagePrompt prompt;
    // The button to click, or none to press key instead.
    QMessageBox::StandardButton click;
    // Pressed only when click is NoButton.
    Qt::Key key;
    PromptAnswer expected;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class QtPrompterMessage : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(QtPrompterMessage, AnswersWithArrowCursorAndRestoresBusyCursor)
{
    const AnswerCase& c = GetParam();
    // This is the caller's busy cursor, pushed before message runs. message must show its box
    // under an arrow cursor and leave this push in place.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Qt::CursorShape shapeWhileShown = Qt::WaitCursor;
    // Runs once the modal box appears. It records the cursor and then clicks or presses a key to
    // close the box. A modal that is not a message box is closed, so message returns instead of
    // waiting forever.
    whenModalShown([&](QWidget* modal) {
        shapeWhileShown = QApplication::overrideCursor()->shape();
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            ADD_FAILURE() << "the modal window is not a message box";
            modal->close();
        } else if (c.click != QMessageBox::NoButton) {
            box->button(c.click)->click();
        } else {
            QTest::keyClick(box, c.key);
        }
    });

    QtPrompter real;
    const PromptAnswer answer = real.message(c.prompt);

    const QCursor* after = QApplication::overrideCursor();
    // If message had popped the caller's cursor, no override would remain, and the arrow shape
    // used here would fail the busy-cursor check.
    const Qt::CursorShape shapeAfter = after ? after->shape() : Qt::ArrowCursor;
    // Pops the test's own push. The stack must then be empty, which shows message pushed and
    // popped the same number of overrides.
    QApplication::restoreOverrideCursor();
    // Compared as ints so a failure prints plain numbers.
    EXPECT_EQ(int(answer), int(c.expected));
    EXPECT_EQ(shapeWhileShown, Qt::ArrowCursor);
    EXPECT_EQ(shapeAfter, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Escape answers Cancel where a Cancel button exists and No on a Yes/No box. Return presses the
// default button, here No.
INSTANTIATE_TEST_SUITE_P(
    Answers, QtPrompterMessage,
    ::testing::Values(
        AnswerCase{"ClickNo", {"Delete?", PromptButtons::YesNo, PromptIcon::Question, {}, {}}, QMessageBox::No,
                   Qt::Key_unknown, PromptAnswer::No},
        AnswerCase{"ClickYes", {"Keep?", PromptButtons::YesNoCancel, PromptIcon::None, {}, {}}, QMessageBox::Yes,
                   Qt::Key_unknown, PromptAnswer::Yes},
        AnswerCase{"EscapeCancels", {"Save?", PromptButtons::OkCancel, PromptIcon::None, {}, {}},
                   QMessageBox::NoButton, Qt::Key_Escape, PromptAnswer::Cancel},
        AnswerCase{"EscapeOnYesNoSaysNo", {"Delete?", PromptButtons::YesNo, PromptIcon::None, {}, {}},
                   QMessageBox::NoButton, Qt::Key_Escape, PromptAnswer::No},
        AnswerCase{"EnterPressesDefault", {"Delete?", PromptButtons::YesNo, PromptIcon::None, PromptAnswer::No, {}},
                   QMessageBox::NoButton, Qt::Key_Return, PromptAnswer::No}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
