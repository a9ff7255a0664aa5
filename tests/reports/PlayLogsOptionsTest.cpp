/*
 * Checks PlayLogsOptions, which reads a report settings string of key="value" pairs against a
 * given today into dialog fields, writes them back with toSettings and judges an OK press with
 * refusalOnOk. Each test builds its options with fromSettings and compares the fields, the written
 * string or the refusal. The fixed today makes the default end of a stored period, yesterday,
 * known in advance.
 */
#include "reports/PlayLogsOptions.h"

#include "components/DayNumber.h"
#include "support/TestEnvironment.h"

namespace {

class PlayLogsOptionsTest : public HavrelTest {};

const QDate kToday(2026, 3, 5);
// The end day the period control falls back to when only a start day is stored, one day before
// kToday.
const int kYesterday = DayNumber::fromDate(kToday) - 1;

}  // namespace

TEST_F(PlayLogsOptionsTest, ThePlayedRecentlyChoiceSelectsThePeriodOfItsHours)
{
    QStringList texts;
    for (const PlayLogsOptions::Period& period : PlayLogsOptions::periods())
        texts << QStringLiteral("%1=%2").arg(period.text).arg(period.hours);
    // The order of this list matters, because period holds an index into it: 168 hours is index 2
    // and 8760 hours is index 7.
    EXPECT_EQ(texts, (QStringList{"in the last day=24", "in the last 2 days=48", "in the last week=168",
                                  "in the last 2 weeks=336", "in the last 30 days=720", "in the last 3 months=2160",
                                  "in the last 6 months=4320", "in the last year=8760"}));
    struct Case {
        const char* settings;
        int period;
    };
    // Empty settings and 0 hours both choose index 0, and the Chart key is ignored. 100 hours
    // matches no period and leaves -1. In every case the played-recently choice stays on.
    const QList<Case> cases{
        {"PlayedRec=\"168\"", 2},
        {"PlayedRec=\"8760\" Chart=\"1\"", 7},
        {"", 0},
        {"PlayedRec=\"0\"", 0},
        {"PlayedRec=\"100\"", -1},
    };
    for (const Case& c : cases) {
        const PlayLogsOptions options = PlayLogsOptions::fromSettings(c.settings, kToday);
        EXPECT_TRUE(options.playedRecently) << c.settings;
        EXPECT_EQ(options.period, c.period) << c.settings;
    }
}

TEST_F(PlayLogsOptionsTest, OkAsksForAPeriodAndForAnEndCartAfterTheStart)
{
    struct Case {
        const char* settings;
        bool rangeAccepted;
        QString refusal;
        PromptIcon icon;
    };
    // A refusal with empty text still counts as a refusal, so OK is stopped without a second
    // message.
    const QList<Case> cases{
        {"PlayedRec=\"100\"", true, "You must select a Played period!", PromptIcon::Exclamation},
        {"PlayedRec=\"168\" HDStart=\"200\" HDEnd=\"100\"", true, "Your 'End Cart' is before your 'Start Cart'",
         PromptIcon::Information},
        // The period control has told the user what is wrong with its period.
        {"PlayedStartD=\"46000\"", false, "", PromptIcon::Exclamation},
    };
    for (const Case& c : cases) {
        const std::optional<PlayLogsOptions::Refusal> refusal =
            PlayLogsOptions::fromSettings(c.settings, kToday).refusalOnOk(c.rangeAccepted);
        ASSERT_TRUE(refusal.has_value()) << c.settings;
        EXPECT_EQ(refusal->text, c.refusal) << c.settings;
        EXPECT_EQ(refusal->icon, c.icon) << c.settings;
    }
    // Equal carts pass, and so does a start cart without an end. Carts 9 to 10 pass too, so the
    // carts are compared as numbers; compared as text, "9" would sort after "10".
    for (const char* accepted : {"PlayedRec=\"168\" HDStart=\"100\" HDEnd=\"100\"", "HDStart=\"100\"",
                                 "PlayedStartD=\"46000\" HDStart=\"9\" HDEnd=\"10\""})
        EXPECT_FALSE(PlayLogsOptions::fromSettings(accepted, kToday).refusalOnOk(true).has_value()) << accepted;
}

TEST_F(PlayLogsOptionsTest, TheStringIsWrittenWithTheDialogsKeysInTheirOrder)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Keys come out as HDStart, HDEnd, PlayedRec, the period days and times, Collate and
    // Computers, whatever order they came in. Chart is dropped and times such as 3600.5 keep their
    // fraction. With nothing chosen the default of 24 hours is written, and Collate="0" or an
    // empty Computers list writes nothing.
    const QList<Case> cases{
        {"Computers=\"3|7\" Collate=\"1\" PlayedRec=\"168\" HDEnd=\"20\" HDStart=\"10\" Chart=\"1\"",
         "HDStart=\"10\" HDEnd=\"20\" PlayedRec=\"168\" Collate=\"1\" Computers=\"3|7\""},
        {"PlayedEndT=\"7200\" PlayedEndD=\"46002\" PlayedStartT=\"3600.5\" PlayedStartD=\"46000\"",
         "PlayedStartD=\"46000\" PlayedStartT=\"3600.5\" PlayedEndD=\"46002\" PlayedEndT=\"7200\""},
        {"", "PlayedRec=\"24\""},
        {"Collate=\"0\" Computers=\"\"", "PlayedRec=\"24\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayLogsOptions::fromSettings(c.in, kToday).toSettings(), c.out) << c.in;

    // A start day alone: the period control keeps its own end, the end of yesterday.
    const PlayLogsOptions startOnly = PlayLogsOptions::fromSettings("PlayedStartD=\"46000\"", kToday);
    EXPECT_FALSE(startOnly.playedRecently);
    EXPECT_EQ(startOnly.endDay, kYesterday);
    // Only the start day was stored, yet the start time 0 and the end at 86399.99 on yesterday are
    // all written.
    EXPECT_EQ(startOnly.toSettings(), QStringLiteral("PlayedStartD=\"46000\" PlayedStartT=\"0\" PlayedEndD=\"%1\" "
                                                     "PlayedEndT=\"86399.99\"")
                                          .arg(kYesterday));
}

TEST_F(PlayLogsOptionsTest, TheBlankCartTextIsNeverWrittenAsACart)
{
    const QString blank = QStringLiteral("<none>");
    // The blank text fills the missing start cart.
    PlayLogsOptions options = PlayLogsOptions::fromSettings("HDEnd=\"40\"", kToday, blank);
    EXPECT_EQ(options.startCart, blank);
    EXPECT_EQ(options.endCart, "40");
    options.endCart = blank;
    // Neither blank cart is written, and with no carts to compare, OK raises no refusal.
    EXPECT_EQ(options.toSettings(blank), "PlayedRec=\"24\"");
    EXPECT_FALSE(options.refusalOnOk().has_value());
}

TEST_F(PlayLogsOptionsTest, AComputerIsListedOnce)
{
    // Reading drops the second 3 and keeps the order in which computers were first seen.
    PlayLogsOptions options = PlayLogsOptions::fromSettings("Computers=\"3|7|3\"", kToday);
    EXPECT_EQ(options.computers, (QList<int>{3, 7}));
    const std::optional<PlayLogsOptions::Refusal> again = options.addComputer(7);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->text, "You have already added this Computer to the list!");
    // Computer 0 is new, so it is accepted and goes to the end of the list; removing 3 then leaves
    // 7, 0.
    EXPECT_FALSE(options.addComputer(0).has_value());
    options.removeComputer(3);
    EXPECT_EQ(options.computers, (QList<int>{7, 0}));
    EXPECT_EQ(options.toSettings(), "PlayedRec=\"24\" Computers=\"7|0\"");
}
