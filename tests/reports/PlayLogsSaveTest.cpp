/*
 * Checks PlayLogsSave::save, which asks for a name through the prompts, checks it, and writes the
 * settings into the list of saved play log reports, returning the name or nothing. It also checks
 * caption, which titles the report with that name. The prompts are scripted, and each test reads
 * the stored list back with saved().
 */
#include "reports/PlayLogsSave.h"

#include "reports/Report_FN.h"
#include "support/TestEnvironment.h"

namespace {

class PlayLogsSaveTest : public HavrelTest {
protected:
    QList<Report_FN::SavedReport> saved() const
    {
        return Report_FN::LoadReportSettings(path("Reports"), Report_FN::rkPlayLogReports);
    }
};

const QString kSettings = QStringLiteral("PlayedRec=\"168\" Computers=\"3|7\"");

}  // namespace

TEST_F(PlayLogsSaveTest, ANewNameAddsASetWithTheLogsIcon)
{
    // The typed name is trimmed before use, and the default offered in the prompt is the second
    // argument.
    prompts.answerInput(QStringLiteral("  Breakfast plays "));
    const std::optional<QString> name = PlayLogsSave::save(path("Reports"), QStringLiteral("Custom"), kSettings);
    ASSERT_EQ(name, QStringLiteral("Breakfast plays"));
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records().first().text, "What do you want to call the settings that generated this Report?");
    EXPECT_EQ(prompts.records().first().title, "Save Report's Settings");
    EXPECT_EQ(prompts.records().first().defaultText, "Custom");
    // A new name is added at the end of the list with the icon text "logs".
    EXPECT_EQ(saved().last(), (Report_FN::SavedReport{"Breakfast plays", "logs", kSettings}));
    EXPECT_EQ(PlayLogsSave::caption(*name), "Play Logs Report - 'Breakfast plays'");
    EXPECT_EQ(PlayLogsSave::caption({}), "Play Logs Report");
}

TEST_F(PlayLogsSaveTest, NamesTheTreeCouldNotHoldAreRefused)
{
    struct Case {
        QString typed;
        QString refusal;
    };
    const QList<Case> cases{
        {"(Run a custom Play Logs Report)", "You cannot start a Report name with the '(' character"},
        {"Morning | evening", "You cannot include the | character in Report names"},
        {"   ", "You must enter a name for this report"},
    };
    const QList<Report_FN::SavedReport> before = saved();
    for (const Case& c : cases) {
        prompts.clear();
        // Ok answers the refusal message. Save then gives up instead of asking again, so each case
        // makes exactly two prompts and the stored list stays unchanged.
        prompts.answerInput(c.typed).answer(PromptAnswer::Ok);
        EXPECT_FALSE(PlayLogsSave::save(path("Reports"), {}, kSettings).has_value()) << c.typed.toStdString();
        ASSERT_EQ(prompts.records().size(), 2);
        EXPECT_EQ(prompts.records().last().text, c.refusal);
        EXPECT_EQ(prompts.records().last().icon, PromptIcon::Exclamation);
    }
    EXPECT_EQ(saved(), before);
}

TEST_F(PlayLogsSaveTest, ATakenNameIsOverwrittenInItsPlaceOnYes)
{
    const QList<Report_FN::SavedReport> before = saved();
    // The name matches the second stored entry although its case differs. On Yes, only that
    // entry's settings are replaced, in place. The entry keeps its stored name while save returns
    // the typed one.
    prompts.answerInput(QStringLiteral("show carts played in the last 30 DAYS")).answer(PromptAnswer::Yes);
    const std::optional<QString> name = PlayLogsSave::save(path("Reports"), {}, kSettings);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, "show carts played in the last 30 DAYS");
    QList<Report_FN::SavedReport> after = before;
    after[1].Settings = kSettings;
    EXPECT_EQ(saved(), after);

    prompts.clear();
    // Cancel on a taken name saves nothing and returns no name.
    prompts.answerInput(QStringLiteral("Show carts played in the last 7 days")).answer(PromptAnswer::Cancel);
    EXPECT_FALSE(PlayLogsSave::save(path("Reports"), {}, "PlayedRec=\"24\"").has_value());
    EXPECT_EQ(saved(), after);
}
