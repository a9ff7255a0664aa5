#include "reports/CopyrightReport.h"

#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/PlayRecord.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutInterface.h"
#include "components/PlayoutLogging.h"
#include "reports/CopyrightExport.h"
#include "reports/CopyrightPlayFile.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <memory>

namespace {

// kDate below is this day as the report prints it.
const int kDay = DayNumber::fromDate(QDate(2026, 3, 2));

// Seconds since midnight, for example at(10, 15, 30) = 36000 + 900 + 30 = 36930.
double at(int hours, int minutes = 0, int seconds = 0) { return hours * 3600.0 + minutes * 60.0 + seconds; }

class CopyrightReportTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        ASSERT_EQ(playout->openStationFile(path("Havrel3.mdb"), true), 0) << playout->lastError().toStdString();
        ASSERT_TRUE(report.setStation(*playout));
        // play defaults to computer 1, so rows read "Studio B". Computer 2 has no name and shows
        // as "2".
        report.model().setComputerNames({{0, "Studio A"}, {1, "Studio B"}});
    }

    void cart(int number, const QString& music = {}, const QString& code = "D")
    {
        CartRecord record;
        record.CartNumber = number;
        record.Description = QStringLiteral("Cart %1").arg(number);
        record.MusicTitle = music;
        record.CopyrightCode = code;
        record.Length = 185.5f;
        ASSERT_EQ(audio.writeCart(record), 0) << playout->lastError().toStdString();
    }

    void play(int number, int day, double time, int computer = 1)
    {
        PlayRecord record;
        record.CartNumber = number;
        record.DayNumber = day;
        record.TimeOfDay = time;
        // The fixed 30.5 s comes back from the play file in the disk-record test.
        record.PlayedDuration = 30.5;
        record.ComputerNumber = computer;
        ASSERT_EQ(logging.addPlay(record), 0) << playout->lastError().toStdString();
    }

    CopyrightReportSettings period(int startDay, double startTime, int endDay, double endTime)
    {
        // Every field not set below keeps its default, such as any location and no collation.
        CopyrightReportSettings s = CopyrightReportSettings::fromString({}, QDate(2026, 1, 1));
        s.startDay = startDay;
        s.startTime = startTime;
        s.endDay = endDay;
        s.endTime = endTime;
        return s;
    }

    // Runs the report to its end; the cells of each row (cart, date, time, location, count).
    QList<QStringList> rows(const CopyrightReportSettings& settings)
    {
        bool listed = false;
        // The lambda captures the local `listed`, so it is disconnected before returning and later
        // runs cannot write to it.
        const auto connection = QObject::connect(&report, &CopyrightReport::listed, [&] { listed = true; });
        EXPECT_TRUE(report.run(settings));
        EXPECT_TRUE(waitFor([&] { return listed; }));
        QObject::disconnect(connection);
        return shown();
    }

    QList<QStringList> shown()
    {
        QList<QStringList> out;
        CopyrightReportModel& model = report.model();
        for (int row = 0; row < model.rowCount(); ++row)
            out << QStringList{model.cell(row, CopyrightColumn::CartNumber), model.cell(row, CopyrightColumn::AirDate),
                               model.cell(row, CopyrightColumn::AirTime), model.cell(row, CopyrightColumn::AirLocation),
                               model.cell(row, CopyrightColumn::PlayCount)};
        return out;
    }

    // Declared before audio and logging, so it is built before they take their copies of it.
    std::shared_ptr<PlayoutInterface> playout = std::make_shared<PlayoutInterface>();
    PlayoutAudio audio{playout};
    PlayoutLogging logging{playout};
    CopyrightReport report;
};

const QString kDate = QStringLiteral("02/03/2026");

}  // namespace

TEST_F(CopyrightReportTest, OneHourOnOneDayListsOnlyThePlaysInThatHour)
{
    cart(10);
    // 09:59:59 and 11:00:01 fall outside the period, while both of its bounds, 10:00 and 11:00,
    // are listed.
    for (double time : {at(9, 59, 59), at(10), at(10, 30), at(11), at(11, 0, 1)})
        play(10, kDay, time);
    const QList<QStringList> expected{{"10", kDate, "10:00:00", "Studio B", "1"},
                                      {"10", kDate, "10:30:00", "Studio B", "1"},
                                      {"10", kDate, "11:00:00", "Studio B", "1"}};
    EXPECT_EQ(rows(period(kDay, at(10), kDay, at(11))), expected);
}

TEST_F(CopyrightReportTest, ThreePlaysAreThreeRowsOrOneCollatedRowOfThree)
{
    cart(10);
    cart(11);
    for (double time : {at(8), at(12), at(20)})
        play(10, kDay, time);
    // Cart 11 on another computer falls outside the cart range and is not listed.
    play(11, kDay, at(9), 0);

    CopyrightReportSettings settings = period(kDay, 0, kDay, CopyrightReportSettings::EndOfDay);
    settings.fromCart = settings.toCart = "10";
    const QList<QStringList> perPlay{{"10", kDate, "08:00:00", "Studio B", "1"},
                                     {"10", kDate, "12:00:00", "Studio B", "1"},
                                     {"10", kDate, "20:00:00", "Studio B", "1"}};
    EXPECT_EQ(rows(settings), perPlay) << "start cart = end cart searches that cart only";

    settings.collate = true;
    // Collating puts all of a cart's plays in one row with the count and "n/a" for date, time and
    // location.
    EXPECT_EQ(rows(settings), (QList<QStringList>{{"10", "n/a", "n/a", "n/a", "3"}}));
}

TEST_F(CopyrightReportTest, CollatedRowsComeInAscendingCartOrderWhateverTheOrderOfThePlays)
{
    // The expected order 42, 300 before 99999999 is numeric; as text, "300" would come before
    // "42".
    for (int number : {5, 99999999, 300, 42})
        cart(number);
    // A cart deleted since it was played is left out.
    cart(77);
    play(99999999, kDay, at(1));
    play(42, kDay, at(2));
    play(77, kDay, at(2, 30));
    play(300, kDay, at(3));
    play(5, kDay, at(4));
    play(42, kDay, at(5));
    ASSERT_EQ(audio.deleteCart(77), 0);

    CopyrightReportSettings settings = period(kDay, 0, kDay, CopyrightReportSettings::EndOfDay);
    settings.collate = true;
    const QList<QStringList> expected{{"5", "n/a", "n/a", "n/a", "1"},
                                      {"42", "n/a", "n/a", "n/a", "2"},
                                      {"300", "n/a", "n/a", "n/a", "1"},
                                      {"99999999", "n/a", "n/a", "n/a", "1"}};
    EXPECT_EQ(rows(settings), expected);
}

TEST_F(CopyrightReportTest, TheStatusNamesEachDayOrTheWholeDaysACollatedListCountsTogether)
{
    cart(10);
    for (int day = kDay; day < kDay + 4; ++day)
        play(10, day, at(12));
    QStringList statuses;
    QObject::connect(&report, &CopyrightReport::statusChanged, [&](const QString& status) {
        if (status.startsWith("Checking "))
            statuses << status;
    });
    // Batches come at most every 100 ms, so a quick search may name only some of its days;
    // the last day is always named.
    CopyrightReportSettings settings = period(kDay, at(12), kDay + 3, at(12));
    EXPECT_EQ(rows(settings).size(), 4);
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.last(), "Checking 05/03/2026");
    EXPECT_FALSE(statuses.join('|').contains(" to "));
    statuses.clear();
    settings.collate = true;
    EXPECT_EQ(rows(settings), (QList<QStringList>{{"10", "n/a", "n/a", "n/a", "4"}}));
    EXPECT_TRUE(statuses.contains("Checking 03/03/2026 to 04/03/2026")) << statuses.join('|').toStdString();
    EXPECT_EQ(statuses.last(), "Checking 05/03/2026");
}

TEST_F(CopyrightReportTest, TheLocationChoosesAComputerOrEvery)
{
    cart(10);
    play(10, kDay, at(1), 1);
    play(10, kDay, at(2), 2);
    CopyrightReportSettings settings = period(kDay, 0, kDay, CopyrightReportSettings::EndOfDay);
    EXPECT_EQ(rows(settings).size(), 2) << "<Any Location>";
    settings.computer = 2;
    // A chosen computer keeps only its plays.
    EXPECT_EQ(rows(settings), (QList<QStringList>{{"10", kDate, "02:00:00", "2", "1"}}));
}

TEST_F(CopyrightReportTest, CartBoxesAndPeriodAreCheckedBeforeAnythingRuns)
{
    struct Case {
        QString from, to;
        QString message;
        PromptIcon icon;
    } cases[] = {
        {"abc", "", "You must enter a valid 'From' cart number", PromptIcon::Exclamation},
        {"0", "", "You must enter a valid 'From' cart number", PromptIcon::Exclamation},
        {"", "100000000", "You must enter a valid 'To' cart number", PromptIcon::Exclamation},
        {"20", "10", "You must enter an End Cart number that is higher than the Start Cart Number",
         PromptIcon::Information},
    };
    for (const Case& c : cases) {
        prompts.clear();
        prompts.answer(PromptAnswer::Ok);
        CopyrightReportSettings settings = period(kDay, 0, kDay, 10);
        settings.fromCart = c.from;
        settings.toCart = c.to;
        bool ran = false;
        // runningChanged never firing shows that the search did not start.
        const auto connection = QObject::connect(&report, &CopyrightReport::runningChanged, [&] { ran = true; });
        EXPECT_FALSE(report.run(settings));
        QObject::disconnect(connection);
        EXPECT_FALSE(ran) << c.message.toStdString();
        ASSERT_EQ(prompts.records().size(), 1);
        EXPECT_EQ(prompts.records()[0].text, c.message);
        EXPECT_EQ(prompts.records()[0].icon, c.icon);
    }
}

TEST_F(CopyrightReportTest, PlaysAreKeptOnDiskInFortySixByteRecordsDeletedAtTheNextSearchAndOnClose)
{
    cart(123);
    play(123, kDay, at(10, 15, 30), 3);
    const CopyrightReportSettings settings = period(kDay, 0, kDay, CopyrightReportSettings::EndOfDay);
    rows(settings);
    const QString first = report.playFile().fileName();
    ASSERT_TRUE(QFileInfo(first).suffix().compare("TMP", Qt::CaseInsensitive) == 0) << first.toStdString();
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // One play makes one 46-byte record, whose first 32 bytes are the cart number padded with
    // spaces.
    ASSERT_EQ(bytes.size(), 46);
    EXPECT_EQ(bytes.left(32), QByteArray("123").leftJustified(32, ' '));
    const FoundPlay decoded = CopyrightPlayFile::decode(bytes);
    EXPECT_EQ(decoded.DayNumber, kDay);
    EXPECT_EQ(decoded.TimeOfDay, at(10, 15, 30));
    EXPECT_EQ(decoded.PlayedDuration, 30.5);
    EXPECT_EQ(decoded.ComputerNumber, 3);

    rows(settings);
    EXPECT_FALSE(QFile::exists(first)) << "the next search deletes the last one's file";
    const QString second = report.playFile().fileName();
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_TRUE(report.close());
    EXPECT_FALSE(QFile::exists(second));
}

TEST_F(CopyrightReportTest, EditsChangeTheListOnlyAndSurviveACartsNewDetails)
{
    cart(10, "Old Title");
    cart(11, "Other");
    cart(12, "Third");
    for (int number : {10, 10, 11, 12})
        play(number, kDay, at(number));
    CopyrightReportSettings settings = period(kDay, 0, kDay, CopyrightReportSettings::EndOfDay);
    settings.collate = true;
    rows(settings);
    CopyrightReportModel& model = report.model();

    // Empty, blank, non-numeric and negative counts are refused.
    for (const QString refused : {"", " ", "1a", "-2"})
        EXPECT_FALSE(model.setPlayCount(0, refused)) << refused.toStdString();
    EXPECT_TRUE(model.setPlayCount(0, "7"));
    // Removing the middle row selects the next below; the last, the one above.
    EXPECT_EQ(model.removeListRow(1), 1);
    EXPECT_EQ(model.removeListRow(1), 0);

    CartRecord record = *audio.cart(10);
    record.MusicTitle = "New Title";
    ASSERT_EQ(audio.writeCart(record), 0);
    // Cart 11 is no longer listed. Cart 10's row takes its new title and keeps the edited count of
    // 7.
    report.updateCarts({10, 11}, [this](int number) { return audio.cart(number); });
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.cell(0, CopyrightColumn::MusicTitle), "New Title");
    EXPECT_EQ(model.cell(0, CopyrightColumn::PlayCount), "7");

    int stored = 0;
    for (const PlayRecord& p : logging.playsOfDay(kDay))
        stored += p.CartNumber == 10;
    EXPECT_EQ(stored, 2) << "the play logs are never written";
}

TEST_F(CopyrightReportTest, StopKeepsTheRowsFoundSoFar)
{
    cart(10);
    for (int day = 0; day < 40; ++day)
        play(10, kDay + day, at(12));
    bool listed = false;
    QObject::connect(&report, &CopyrightReport::listed, [&] { listed = true; });
    QObject::connect(&report.model(), &QAbstractItemModel::modelReset, [] {});
    bool stoppedOnce = false;
    QObject::connect(&report, &CopyrightReport::progressChanged, [&](double percent) {
        // The search is stopped once, at the first progress above zero.
        if (percent > 0 && !stoppedOnce) {
            stoppedOnce = true;
            report.stop();
        }
    });
    ASSERT_TRUE(report.run(period(kDay, 0, kDay + 39, CopyrightReportSettings::EndOfDay)));
    ASSERT_TRUE(waitFor([&] { return listed; }));
    EXPECT_FALSE(report.isRunning());
    EXPECT_GE(report.model().rowCount(), 1);
    // The rows kept match the records in the play file.
    EXPECT_EQ(report.model().rowCount(), report.playFile().count());
}

TEST_F(CopyrightReportTest, AFailedSearchListsNothingAndSaysSo)
{
    cart(10);
    play(10, kDay, at(10));
    for (const bool collate : {false, true}) {
        // Reset on each pass because the previous pass left the report pointing at the missing
        // path.
        report.setStationFile(path("Havrel3.mdb"));
        CopyrightReportSettings settings = period(kDay, 0, kDay, CopyrightReportSettings::EndOfDay);
        settings.collate = collate;
        ASSERT_EQ(rows(settings).size(), 1) << "the list of an earlier search";

        // The next search's database has gone.
        report.setStationFile(path("gone/Havrel3.mdb"));
        QString failure;
        bool listed = false;
        QString status;
        const QList<QMetaObject::Connection> connections{
            QObject::connect(&report, &CopyrightReport::failed, [&](const QString& message) { failure = message; }),
            QObject::connect(&report, &CopyrightReport::listed, [&] { listed = true; }),
            QObject::connect(&report, &CopyrightReport::statusChanged, [&](const QString& text) { status = text; })};
        prompts.clear();
        prompts.answer(PromptAnswer::Ok);
        ASSERT_TRUE(report.run(settings));
        ASSERT_TRUE(waitFor([&] { return !failure.isEmpty(); })) << "collated: " << collate;
        for (const QMetaObject::Connection& connection : connections)
            QObject::disconnect(connection);
        EXPECT_TRUE(failure.startsWith("There was a problem searching the play logs")) << failure.toStdString();
        EXPECT_EQ(prompts.texts(), QStringList{failure}) << "the failure is told";
        EXPECT_FALSE(listed) << "collated: " << collate;
        EXPECT_FALSE(report.isRunning());
        EXPECT_EQ(report.model().rowCount(), 0) << "collated: " << collate;
        // The failure clears the earlier list and is shown once as a prompt, and no listed signal
        // follows.
        EXPECT_EQ(status, "Search failed");
    }
}

TEST(CopyrightReportSettingsTest, WritesOnlyWhatDiffersAndReadsBackWhatItWrote)
{
    const QDate today(2026, 3, 3);
    const CopyrightReportSettings defaults = CopyrightReportSettings::fromString({}, today);
    // By default the search covers the whole day before today, ending at 86399.99 s.
    EXPECT_EQ(defaults.startDay, DayNumber::fromDate(today) - 1);
    EXPECT_EQ(defaults.endDay, defaults.startDay);
    EXPECT_EQ(defaults.startTime, 0.0);
    EXPECT_DOUBLE_EQ(defaults.endTime, 86399.99);
    EXPECT_EQ(defaults.computer, CopyrightReportSettings::AnyLocation);

    CopyrightReportSettings s = defaults;
    // A blank From is not written. back would read it as empty, so it is copied over before
    // comparing.
    s.fromCart = "  ";
    s.toCart = "500";
    s.collate = true;
    s.computer = 0;
    // A zero width is written when it differs from the default, while CW0, left at its default, is
    // not.
    s.widths[1] = 0;
    s.widths[4] = 1700;
    const QString text = s.toString();
    EXPECT_FALSE(text.contains("HDStart"));
    EXPECT_TRUE(text.contains("HDEnd=\"500\""));
    EXPECT_TRUE(text.contains("Collate=\"1\""));
    EXPECT_TRUE(text.contains("Computer=\"0\""));
    EXPECT_TRUE(text.contains("CW1=\"0\"") && text.contains("CW4=\"1700\""));
    EXPECT_FALSE(text.contains("CW0=")) << "a default width is not written";
    CopyrightReportSettings back = CopyrightReportSettings::fromString(text, today);
    back.fromCart = s.fromCart;
    EXPECT_EQ(back, s);
    EXPECT_FALSE(defaults.toString().contains("Collate")) << defaults.toString().toStdString();
    EXPECT_FALSE(defaults.toString().contains("Computer"));
}

TEST_F(CopyrightReportTest, TheExportDialogReopensOnTheLastLayoutAndFolder)
{
    CopyrightRow row;
    row.cells = QStringList{"10", "n/a", "n/a", "n/a", "P", "3", "Song", "D", "Band", "W", "Pub", "L", "N", "3:00.0",
                            "9:00.0"};
    const QString folder = path("returns");
    QDir().mkpath(folder);
    const QString file = folder + "/march.csv";
    // Chooses the file and filter 3, then answers Ok to the confirmation.
    prompts.answerSaveFile(file, 3).answer(PromptAnswer::Ok);
    EXPECT_EQ(CopyrightExport::exportRows({row}), file);
    ASSERT_GE(prompts.records().size(), 2);
    EXPECT_EQ(prompts.records()[0].filterIndex, 1) << "the first time: UK PRS";
    EXPECT_EQ(prompts.records()[0].title, "Export Results to CSV File...");
    EXPECT_EQ(prompts.records()[0].defaultExtension, "CSV");
    EXPECT_EQ(prompts.records()[1].text, "Your Copyright Report has been saved into " + file);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("PlayedDate,PlayedTime,Type,"));

    prompts.clear();
    // An empty file name cancels, so nothing is exported. The dialog reopens on filter 3 in the
    // last file's folder.
    prompts.answerSaveFile(QString());
    EXPECT_TRUE(CopyrightExport::exportRows({row}).isEmpty());
    EXPECT_EQ(prompts.records()[0].filterIndex, 3);
    EXPECT_EQ(prompts.records()[0].folder, QFileInfo(file).absolutePath());
}
