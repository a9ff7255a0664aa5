/*
 * Tests the error reporting calls. ErrorText builds a message from where the problem happened and
 * its description, shows it once in an OK dialog with an exclamation icon unless it is told to
 * stay silent, and logs it. ErrorTextFromErr takes the description for an error number either from
 * the standard texts or from the current error recorded with setCurrentError. SetUp turns the log
 * on at level 5 so each message can be read back. TearDown clears the current error so it does not
 * carry into the next test.
 */
#include "core/ErrorReport.h"
#include "support/TestEnvironment.h"

using namespace brGeneral;

namespace {

const QString kProblem = QStringLiteral("There was a problem ");
// The reported part, ending in an opening quote, is followed by the description and a closing
// quote.
const QString kReported = QStringLiteral(" and the error's description was reported as : \n\n\"");

class ErrorReportTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        enableLog(5);
    }
    void TearDown() override
    {
        clearCurrentError();
        HavrelTest::TearDown();
    }

    // The log keeps a multi-line message as several lines.
    QString logText() const { return logLines().join('\n'); }

    // Exactly one prompt must have been recorded, so the prompter has to be cleared between cases.
    void expectShownOnce(const QString& message)
    {
        ASSERT_EQ(prompts.records().size(), 1);
        const ScriptedPrompter::Record& shown = prompts.records().first();
        EXPECT_EQ(shown.kind, ScriptedPrompter::Kind::Message);
        EXPECT_EQ(shown.text, message);
        EXPECT_EQ(shown.buttons, PromptButtons::Ok);
        EXPECT_EQ(shown.icon, PromptIcon::Exclamation);
    }
};

}  // namespace

TEST_F(ErrorReportTest, ErrorTextShowsAndLogsTheTrimmedMessage)
{
    struct Case {
        QString where;
        QString description;
        QString expected;
    };
    // Both arguments are trimmed of spaces and tabs. An empty or blank description drops the whole
    // reported part.
    const Case cases[] = {
        {"  saving the schedule ", "\t Disk full  ", kProblem + "saving the schedule" + kReported + "Disk full\""},
        {"opening the library", "", kProblem + "opening the library"},
        {"opening the library", "   ", kProblem + "opening the library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Each case starts with no recorded prompts and one queued OK for the dialog that
        // ErrorText shows.
        prompts.clear();
        prompts.answer(PromptAnswer::Ok);

        const QString message = ErrorText(c.where, c.description);

        EXPECT_EQ(message, c.expected);
        expectShownOnce(c.expected);
        EXPECT_TRUE(logText().endsWith(c.expected)) << logText().toStdString();
    }
}

TEST_F(ErrorReportTest, SilentErrorTextIsOnlyLogged)
{
    const QString message = ErrorText("reading the log", "Bad file mode", true);

    EXPECT_EQ(message, kProblem + "reading the log" + kReported + "Bad file mode\"");
    EXPECT_TRUE(prompts.records().isEmpty());
    EXPECT_TRUE(logText().endsWith(message));
}

TEST_F(ErrorReportTest, ErrorTextFromErrFindsTheDescription)
{
    struct Case {
        int number;
        int currentNumber;
        QString currentDescription;
        QString expected;
    };
    // A number with a standard text uses that text. A number without one uses the current error's
    // description only when the current error has the same number, and then the number is added in
    // brackets. Otherwise, and for 0 or an unknown number, no description is given.
    const Case cases[] = {
        {0, 0, "", kProblem + "loading"},
        {ErrorNumber::FileNotFound, 0, "", kProblem + "loading" + kReported + "File not found\""},
        // a standard text wins over what the handler recorded
        {ErrorNumber::FileNotFound, ErrorNumber::FileNotFound, "No such file: a.wav",
         kProblem + "loading" + kReported + "File not found\""},
        {ErrorNumber::ComponentFailed, ErrorNumber::ComponentFailed, "The player refused the device",
         kProblem + "loading" + kReported + "The player refused the device (1000)\""},
        // the current error is some other one: nothing to describe this number with
        {ErrorNumber::ComponentFailed, ErrorNumber::FileNotFound, "No such file", kProblem + "loading"},
        {4242, 0, "", kProblem + "loading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Each case replaces the current error. Passing true for silent keeps every prompt away,
        // which is checked after the loop.
        setCurrentError(c.currentNumber, c.currentDescription);

        EXPECT_EQ(ErrorTextFromErr("loading", c.number, true), c.expected);
    }
    EXPECT_TRUE(prompts.records().isEmpty());
}

TEST_F(ErrorReportTest, ErrorTextFromErrShowsUnlessSilent)
{
    prompts.answer(PromptAnswer::Ok);

    // Without the silent argument the message is shown, so the queued OK answer is used.
    const QString message = ErrorTextFromErr("saving the playlist", ErrorNumber::PermissionDenied);

    EXPECT_EQ(message, kProblem + "saving the playlist" + kReported + "Permission denied\"");
    expectShownOnce(message);
}

TEST_F(ErrorReportTest, StandardErrorTexts)
{
    // ComponentFailed, 0 and an unknown number have no standard text. That is why ErrorTextFromErr
    // turns to the current error for ComponentFailed.
    const std::pair<int, QString> cases[] = {
        {ErrorNumber::InvalidProcedureCall, "Invalid procedure call or argument"},
        {ErrorNumber::DivisionByZero, "Division by zero"},
        {ErrorNumber::PathFileAccessError, "Path/File access error"},
        {ErrorNumber::ObjectNotSet, "Object variable or With block variable not set"},
        {ErrorNumber::InvalidFileFormat, "Invalid file format"},
        {ErrorNumber::ComponentFailed, ""},
        {0, ""},
        {4242, ""},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(StandardErrorText(number), text) << number;
}

TEST_F(ErrorReportTest, CurrentErrorIsKeptUntilCleared)
{
    setCurrentError(ErrorNumber::ComponentFailed, "engine stopped");
    EXPECT_EQ(currentError().number, ErrorNumber::ComponentFailed);
    EXPECT_EQ(currentError().description, "engine stopped");

    // Clearing resets the number to 0 and empties the description.
    clearCurrentError();
    EXPECT_EQ(currentError().number, 0);
    EXPECT_TRUE(currentError().description.isEmpty());
}
