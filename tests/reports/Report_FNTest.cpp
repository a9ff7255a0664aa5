/*
 * Tests the report-settings helpers: reading and writing key="value" pairs in a settings string,
 * the settings file for each report kind, the built-in sets written on first use, the
 * name|icon|settings lines stored in the file's code page, and the Save As and Rename prompts. The
 * fixture sets the branches-changed callback so a test can count the saves that asked the report
 * tree to refresh. Before each call, a test queues its prompt answers on prompts. Every prompt
 * shown is recorded, so a test can check its text, buttons, icon and default.
 */
#include "reports/Report_FN.h"
#include "reports/SavedReportEdits.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Report_FN;

namespace {

class Report_FNTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        // A save that changes the stored list calls this once, so a test can compare refreshes
        // with the saves it expects: 0 after a cancel, 1 after an overwrite.
        setReportBranchesChanged([this] { ++refreshes; });
    }
    void TearDown() override
    {
        // Cleared before the base teardown so the lambda holding this fixture is not left set once
        // the test ends.
        setReportBranchesChanged({});
        HavrelTest::TearDown();
    }

    // All settings files a test touches live under this folder.
    QString reports() const { return path("data/Reports"); }
    // Returns the names in file order. Loading a kind that has no file yet writes its built-in
    // set, so calling this can create the file.
    QStringList names(int kind) const
    {
        QStringList out;
        for (const SavedReport& r : LoadReportSettings(reports(), kind))
            out << r.Name;
        return out;
    }

    // Starts at zero in each test and only the callback set in SetUp raises it.
    int refreshes = 0;
};

}  // namespace

// Keys match without regard to case and only as whole names. CW1 does not match CW10, and the B
// inside the quoted value "B=2" is not taken for a key. An unquoted value ends at the next space.
// A missing key, an empty value and an empty settings string all read as "".
TEST(Report_FNSettingString, ReadsValuesQuotedAndUnquoted)
{
    struct Case {
        const char* settings;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {R"(PlayedRec="168" Chart="1")", "chart", "1"},
        {R"(AudFmtMode="0" OvSizeExtro=20)", "OvSizeExtro", "20"},
        {R"(OvSizeExtro=20 LenErr="1")", "LenErr", "1"},
        {R"(Collate="1" Computers="3|7")", "Computers", "3|7"},
        {R"(Title="two words" X="1")", "Title", "two words"},
        {R"(CW10="1000" CW1="0")", "CW1", "0"},
        {R"(A="B=2" B="3")", "B", "3"},
        {R"(PlayedRec="168")", "Chart", ""},
        {R"(CW3="")", "CW3", ""},
        {"", "PlayedRec", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadSettingValue(c.settings, c.key), QString(c.expected)) << c.settings << " / " << c.key;
}

// Integer reads give 0 for an empty value or a missing key, keep a minus sign and accept unquoted
// values.
TEST(Report_FNSettingString, NumericKeysReadEmptyAsZero)
{
    EXPECT_EQ(ReadSettingInt(R"(CW3="")", "CW3"), 0);
    EXPECT_EQ(ReadSettingInt(R"(CW4="1700")", "CW3"), 0);
    EXPECT_EQ(ReadSettingInt(R"(CW4="1700")", "cw4"), 1700);
    EXPECT_EQ(ReadSettingInt(R"(AvailableFixed="-1")", "AvailableFixed"), -1);
    EXPECT_EQ(ReadSettingInt(R"(AudFmtMode="0" OvSizeExtro=20)", "OvSizeExtro"), 20);
    EXPECT_DOUBLE_EQ(ReadSettingNumber(R"(PlayedStartT="3600.5")", "PlayedStartT"), 3600.5);
}

// An existing key is rewritten in place and keeps its stored spelling, so playedrec writes back as
// PlayedRec. Its value is always quoted, even when it was stored unquoted. A new key is appended
// after a single space. Double quotes inside the value are dropped, so say "hi" is stored as say
// hi.
TEST(Report_FNSettingString, WritesInPlaceOrAppends)
{
    struct Case {
        const char* settings;
        const char* key;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"", "PlayedRec", "168", R"(PlayedRec="168")"},
        {R"(PlayedRec="168" Chart="1")", "playedrec", "720", R"(PlayedRec="720" Chart="1")"},
        {R"(A="1")", "B", "2", R"(A="1" B="2")"},
        {R"(AudFmtMode="0" OvSizeExtro=20 X="1")", "OvSizeExtro", "30", R"(AudFmtMode="0" OvSizeExtro="30" X="1")"},
        {R"(Computers="3")", "Computers", "3|7", R"(Computers="3|7")"},
        {R"(A="1")", "Title", R"(say "hi")", R"(A="1" Title="say hi")"},
    };
    for (const Case& c : cases) {
        const QString written = WriteSettingValue(c.settings, c.key, c.value);
        EXPECT_EQ(written, QString(c.expected)) << c.settings << " / " << c.key;
    }
}

// Each named kind maps to a fixed file under Settings. Any other number, such as 5 or -1, gives an
// empty path, and loading kind 7 gives an empty list.
TEST_F(Report_FNTest, PathsPerKind)
{
    EXPECT_EQ(ReportSettingsPath("/d/Reports", rkCartReports), "/d/Reports/Settings/AudioReports.ls3");
    EXPECT_EQ(ReportSettingsPath("/d/Reports", rkPlayLogReports), "/d/Reports/Settings/PlayLogReports.ls3");
    EXPECT_EQ(ReportSettingsPath("/d/Reports", rkCopyrightReports), "/d/Reports/Settings/CopyrightReports.ls3");
    EXPECT_EQ(ReportSettingsPath("/d/Reports", rkClientReports), "/d/Reports/Settings/ClientReports.ls3");
    EXPECT_EQ(ReportSettingsPath("/d/Reports", rkAdvertReports), "/d/Reports/Settings/AdvertReports.ls3");
    EXPECT_EQ(ReportSettingsPath("/d/Reports", 5), QString());
    EXPECT_EQ(ReportSettingsPath("/d/Reports", -1), QString());
    EXPECT_EQ(ReportsFolder("/d"), "/d/Reports");
    EXPECT_TRUE(LoadReportSettings(reports(), 7).isEmpty());
}

// Loading a kind that has no file yet returns its built-in set and also writes it. Each line is
// written as name|icon|settings, ended by CRLF.
TEST_F(Report_FNTest, FirstUseWritesTheBuiltInSets)
{
    EXPECT_EQ(names(rkCartReports),
              QStringList({"Show carts with the wrong length", "Show carts that are not compressed",
                           "Show carts with long Extros"}));
    EXPECT_EQ(names(rkPlayLogReports),
              QStringList({"Show carts played in the last 7 days", "Show carts played in the last 30 days",
                           "Show the most played carts this week"}));
    EXPECT_EQ(names(rkCopyrightReports),
              QStringList({"General Copyright Report", "UK PRS Commercial Return", "UK PRS Music Return",
                           "IMRO Commercial+Ident Return", "IMRO Music Return"}));
    for (int kind : {rkCartReports, rkPlayLogReports, rkCopyrightReports})
        EXPECT_TRUE(QFileInfo::exists(ReportSettingsPath(reports(), kind))) << kind;

    EXPECT_EQ(readFile(ReportSettingsPath(reports(), rkPlayLogReports)),
              QByteArray("Show carts played in the last 7 days|logs|PlayedRec=\"168\"\r\n"
                         "Show carts played in the last 30 days|logs|PlayedRec=\"720\"\r\n"
                         "Show the most played carts this week|logs|PlayedRec=\"168\" Chart=\"1\"\r\n"));

    // Read back from the file now that it exists; the unquoted value survives.
    const QList<SavedReport> carts = LoadReportSettings(reports(), rkCartReports);
    ASSERT_EQ(carts.size(), 3);
    EXPECT_EQ(carts[2].Icon, "hditems");
    EXPECT_EQ(ReadSettingValue(carts[2].Settings, "OvSizeExtro"), "20");
    const QList<SavedReport> copyright = LoadReportSettings(reports(), rkCopyrightReports);
    EXPECT_EQ(copyright[0].Settings, QString());
    // An empty or absent CW1 reads as 0, while Collate in the same string holds 1.
    EXPECT_EQ(ReadSettingInt(copyright[1].Settings, "CW1"), 0);
    EXPECT_EQ(ReadSettingValue(copyright[1].Settings, "Collate"), "1");
}

// A file that exists but is empty is not replaced by the built-in set. Loading gives nothing, and
// saving an empty list returns false and leaves the file at 0 bytes.
TEST_F(Report_FNTest, EmptyFileLoadsNothingAndStaysEmpty)
{
    const QString file = ReportSettingsPath(reports(), rkCartReports);
    QDir().mkpath(QFileInfo(file).absolutePath());
    writeFile(file, {});
    EXPECT_TRUE(LoadReportSettings(reports(), rkCartReports).isEmpty());
    EXPECT_FALSE(SaveReportSettingsList(reports(), rkCartReports, {}));
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

// Of the five lines, the two with fewer than two bars are skipped, leaving 3. Everything after the
// second bar is the settings, so the bar inside Computers="3|7" stays. The last line needs no
// CRLF, and byte 0xE9 is read through the code page as é.
TEST_F(Report_FNTest, BrokenLinesSkippedAndSettingsKeepTheirBars)
{
    const QString file = ReportSettingsPath(reports(), rkPlayLogReports);
    QDir().mkpath(QFileInfo(file).absolutePath());
    writeFile(file, "no bar at all\r\n"
                    "Studio A|logs|PlayedRec=\"24\" Computers=\"3|7\"\r\n"
                    "Only|one bar\r\n"
                    "Caf\xE9 plays|logs|\r\n"
                    "last line|logs|Collate=\"1\"");
    const QList<SavedReport> list = LoadReportSettings(reports(), rkPlayLogReports);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], (SavedReport{"Studio A", "logs", R"(PlayedRec="24" Computers="3|7")"}));
    EXPECT_EQ(ReadSettingValue(list[0].Settings, "Computers"), "3|7");
    EXPECT_EQ(list[1].Name, QString::fromUtf8("Café plays"));
    EXPECT_EQ(list[2].Settings, R"(Collate="1")");
}

// On save each name is encoded in the code page, so é becomes the single byte 0xE9, and loading
// gives back an equal list.
TEST_F(Report_FNTest, SavedListRoundTripsInTheCodePage)
{
    const QList<SavedReport> list = {{QString::fromUtf8("Café"), "logs", R"(Computers="3|7")"}};
    ASSERT_TRUE(SaveReportSettingsList(reports(), rkPlayLogReports, list));
    EXPECT_EQ(readFile(ReportSettingsPath(reports(), rkPlayLogReports)),
              QByteArray("Caf\xE9|logs|Computers=\"3|7\"\r\n"));
    EXPECT_EQ(LoadReportSettings(reports(), rkPlayLogReports), list);
}

// A plain file stands where the folder should be, so the Settings folder cannot be created and the
// save returns false.
TEST_F(Report_FNTest, SettingsFolderThatCannotBeCreatedSavesNothing)
{
    writeFile(path("blocked"), "a file where the folder should be");
    EXPECT_FALSE(SaveReportSettingsList(path("blocked/Reports"), rkCartReports,
                                        BuiltInReportSettings(rkCartReports)));
}

// Each refused name shows exactly two prompts, the name question and then one Ok exclamation, and
// returns an empty string. The record is cleared before each case. Names are trimmed before they
// are checked, so blanks count as empty and a leading space does not hide the '('. The message
// names the character the code page cannot store, even when it follows characters it can.
TEST_F(Report_FNTest, SaveAsRefusesBadNames)
{
    struct Case {
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"   ", "You must enter a name for this report"},
        {"Mine|yours", "You cannot include the '|' character in Report names"},
        {" (Add a new Cart Report)", "You cannot start a Report name with the '(' character"},
        // The settings file's code page (windows-1252 here) would bring it back as "?".
        {"\xd0\x9d\xd0\xbe\xd0\xb2\xd0\xbe\xd1\x81\xd1\x82\xd0\xb8",
         "You cannot include the '\xd0\x9d' character in Report names, as the Report settings file cannot store it"},
        {"Caf\xc3\xa9 \xf0\x9f\x8e\xb5",
         "You cannot include the '\xf0\x9f\x8e\xb5' character in Report names, as the Report settings file cannot store it"},
    };
    for (const Case& c : cases) {
        prompts.clear();
        prompts.answerInput(QString::fromUtf8(c.typed)).answer(PromptAnswer::Ok);
        EXPECT_EQ(SaveReportSettingsAs(reports(), rkCartReports, "Suggested", "hditems", R"(A="1")"), QString());
        ASSERT_EQ(prompts.records().size(), 2) << c.typed;
        EXPECT_EQ(prompts.records()[0].text, "What name do you want to give these Report Settings?");
        EXPECT_EQ(prompts.records()[0].title, "Save Report Settings");
        EXPECT_EQ(prompts.records()[0].defaultText, "Suggested");
        EXPECT_EQ(prompts.records()[1].text, QString::fromUtf8(c.message));
        EXPECT_EQ(prompts.records()[1].buttons, PromptButtons::Ok);
        EXPECT_EQ(prompts.records()[1].icon, PromptIcon::Exclamation);
    }
    // Cancelling the name prompt, which gives no input, also returns an empty string.
    prompts.answerInput(std::nullopt);
    EXPECT_EQ(SaveReportSettingsAs(reports(), rkCartReports, "Suggested", "hditems", R"(A="1")"), QString());

    // Settings the file cannot hold are refused before a name is asked for.
    prompts.clear();
    prompts.answer(PromptAnswer::Ok);
    EXPECT_EQ(SaveReportSettingsAs(reports(), rkCartReports, "Suggested", "hditems",
                                   QString::fromUtf8("SearchText=\"\xd0\x9c\xd0\xb8\xd1\x80\"")),
              QString());
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].text, QString::fromUtf8("These Report Settings cannot be saved: they hold the "
                                                            "'\xd0\x9c' character, which the Report settings file "
                                                            "cannot store"));
    EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Exclamation);
    // The settings file still does not exist, so none of these calls got as far as loading the
    // list, since loading would have written the built-in set.
    EXPECT_EQ(refreshes, 0);
    EXPECT_FALSE(QFileInfo::exists(ReportSettingsPath(reports(), rkCartReports)));
}

// The typed name is trimmed and an empty suggestion is allowed. The new set goes after the three
// built-in play-log sets, at index 3, and the one save gives one refresh.
TEST_F(Report_FNTest, SaveAsAddsANewSet)
{
    prompts.answerInput(QString("  Studio A plays "));
    EXPECT_EQ(SaveReportSettingsAs(reports(), rkPlayLogReports, "", "logs", R"(Computers="3|7")"), "Studio A plays");
    EXPECT_EQ(refreshes, 1);
    const QList<SavedReport> list = LoadReportSettings(reports(), rkPlayLogReports);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[3], (SavedReport{"Studio A plays", "logs", R"(Computers="3|7")"}));
}

// A clash is found after trimming and without regard to case. The question quotes the trimmed name
// as typed, not the stored spelling. Cancel leaves the built-in list as it was. Yes replaces only
// the settings at index 1, keeps that entry's name and icon, and still returns an empty string. No
// asks for a name again, with the typed name as the default.
TEST_F(Report_FNTest, SaveAsUnderAnExistingName)
{
    const QString question = "There is already a set of Report Settings saved as 'show carts played in the last 30 DAYS'"
                             "\n\nDo you want to overwrite them?";
    const QString typed = "  show carts played in the last 30 DAYS ";

    // Cancel: nothing saved, nothing refreshed.
    prompts.answerInput(typed).answer(PromptAnswer::Cancel);
    EXPECT_EQ(SaveReportSettingsAs(reports(), rkPlayLogReports, "", "other", R"(PlayedRec="48")"), QString());
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(LoadReportSettings(reports(), rkPlayLogReports), BuiltInReportSettings(rkPlayLogReports));
    ASSERT_EQ(prompts.records().size(), 2);
    EXPECT_EQ(prompts.records()[1].text, question);
    EXPECT_EQ(prompts.records()[1].buttons, PromptButtons::YesNoCancel);
    EXPECT_EQ(prompts.records()[1].icon, PromptIcon::Question);

    // Yes: same place, name and icon; new settings.
    prompts.answerInput(typed).answer(PromptAnswer::Yes);
    EXPECT_EQ(SaveReportSettingsAs(reports(), rkPlayLogReports, "", "other", R"(PlayedRec="48")"), QString());
    EXPECT_EQ(refreshes, 1);
    QList<SavedReport> expected = BuiltInReportSettings(rkPlayLogReports);
    expected[1].Settings = R"(PlayedRec="48")";
    EXPECT_EQ(LoadReportSettings(reports(), rkPlayLogReports), expected);

    // No: another name is asked for, the name typed filled in; never a second set of one name.
    prompts.clear();
    prompts.answerInput(typed).answer(PromptAnswer::No).answerInput(QString("Last 30 days, every day"));
    EXPECT_EQ(SaveReportSettingsAs(reports(), rkPlayLogReports, "", "logs", R"(PlayedRec="24")"),
              "Last 30 days, every day");
    ASSERT_EQ(prompts.records().size(), 3);
    EXPECT_EQ(prompts.records()[1].text, question);
    EXPECT_EQ(prompts.records()[2].text, "What name do you want to give these Report Settings?");
    EXPECT_EQ(prompts.records()[2].defaultText, "show carts played in the last 30 DAYS");
    EXPECT_EQ(refreshes, 2);
    expected << SavedReport{"Last 30 days, every day", "logs", R"(PlayedRec="24")"};
    EXPECT_EQ(LoadReportSettings(reports(), rkPlayLogReports), expected);

    // No, then the same name again: asked again; No, then cancelling the name saves nothing.
    prompts.clear();
    // This makes five prompts: the name, the clash, the name again, the clash again, and a
    // cancelled name. Nothing is saved, so refreshes stays at 2 from the earlier saves.
    prompts.answerInput(typed).answer(PromptAnswer::No).answerInput(typed).answer(PromptAnswer::No).answerInput(
        std::nullopt);
    EXPECT_EQ(SaveReportSettingsAs(reports(), rkPlayLogReports, "", "logs", R"(PlayedRec="8760")"), QString());
    EXPECT_EQ(prompts.records().size(), 5);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(LoadReportSettings(reports(), rkPlayLogReports), expected);
}

// A name the settings file's code page cannot hold would come back as another on the next
// load; renaming refuses it as saving does.
TEST_F(Report_FNTest, RenamingRefusesANameTheSettingsFileCannotHold)
{
    // The set passed as 3 to Rename is the one read back at position 2 of the loaded names.
    const QList<SavedReport> before = LoadReportSettings(reports(), rkCartReports);
    prompts.answerInput(QString::fromUtf8("Extros \xe2\x86\x92 long")).answer(PromptAnswer::Ok);
    EXPECT_FALSE(SavedReportEdits::Rename(reports(), rkCartReports, 3));
    ASSERT_EQ(prompts.records().size(), 2);
    EXPECT_EQ(prompts.records()[1].text, QString::fromUtf8("You cannot include the '\xe2\x86\x92' character in Report "
                                                            "names, as the Report settings file cannot store it"));
    EXPECT_EQ(prompts.records()[1].icon, PromptIcon::Exclamation);
    EXPECT_EQ(LoadReportSettings(reports(), rkCartReports), before);

    // What the code page holds is renamed, and loads back as typed.
    prompts.answerInput(QString::fromUtf8("Extros \xe2\x80\x93 long \xe2\x82\xac"));
    EXPECT_TRUE(SavedReportEdits::Rename(reports(), rkCartReports, 3));
    EXPECT_EQ(names(rkCartReports).at(2), QString::fromUtf8("Extros \xe2\x80\x93 long \xe2\x82\xac"));
}
