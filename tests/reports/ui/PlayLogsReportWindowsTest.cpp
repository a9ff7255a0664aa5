/*
 * Drives the play logs report window inside a logged-on main window. The fixture seeds carts and
 * plays into the playout log, opens saved sets through the feature request path or the tree, and
 * waits for the worker-backed run to end. The tests then cover the list, reconciliation files, the
 * toolbar during a run, stop, CSV export, printing to a PDF named in the registry, and handing
 * carts to the pad, players and editor. They also cover saving named sets into the tree, the
 * options dialog and the chart panel. Settings travel as key="value" strings, such as
 * PlayedRec="168" Collate="1", which both the window and frmPlayLogsOptions read and write.
 * Dialogs are answered through the prompts fixture or whenModalShown, set up before the command
 * that raises them.
 */
#include "app/ui/LogoMdiArea.h"
#include "components/CartRecord.h"
#include "components/CartResultsModel.h"
#include "components/DayNumber.h"
#include "components/HavrelComponents.h"
#include "components/PlayRecord.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutLogging.h"
#include "components/ReconciliationSettings.h"
#include "components/ui/dlgPickCart.h"
#include "components/ui/ctlBrowser.h"
#include "core/ProgramIdentity.h"
#include "core/Registry.h"
#include "reports/PlayLogsChartData.h"
#include "reports/PlayLogsCsv.h"
#include "reports/PlayLogsModel.h"
#include "reports/Report_FN.h"
#include "reports/ui/ctlDateRange.h"
#include "reports/ui/ctlPlayLogsChart.h"
#include "reports/ui/frmPlayLogsOptions.h"
#include "reports/ui/frmPlayLogsReport.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/ModalDriver.h"

#include <QAction>
#include <QBarSet>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidgetItem>

namespace {

// Day numbers computed once when the tests load. Plays are placed relative to them so they fall
// inside the recent periods the saved sets ask for.
const int kToday = DayNumber::fromDate(QDate::currentDate());
const int kYesterday = kToday - 1;

class PlayLogsReportWindowsTest : public MainWindowTest {
protected:
    static CartRecord cart(int number, const QString& description, float length = 30.0f)
    {
        CartRecord r;
        r.CartNumber = number;
        r.Description = description;
        r.Length = length;
        return r;
    }

    // Logs one play, by default 30 seconds long on computer 1 with no reference. addPlay must
    // return 0; a failing ASSERT only leaves this helper.
    static void play(frmMain& w, int cart, int day, double time, double played = 30.0, int computer = 1,
                     const QString& reference = {})
    {
        PlayRecord record;
        record.CartNumber = cart;
        record.DayNumber = day;
        record.TimeOfDay = time;
        record.PlayedDuration = played;
        record.ComputerNumber = computer;
        record.PlayReference = reference;
        ASSERT_EQ(w.components().playoutLogging->addPlay(record), 0);
    }

    // Gives the first MDI subwindow holding a frmPlayLogsReport, or null when there is none.
    static frmPlayLogsReport* reportWindow(frmMain& w)
    {
        for (QMdiSubWindow* frame : w.mdiArea->subWindowList())
            if (auto* window = qobject_cast<frmPlayLogsReport*>(frame->widget()))
                return window;
        return nullptr;
    }

    static bool waitForRun(frmPlayLogsReport& report)
    {
        return QTest::qWaitFor([&report] { return !report.isRunning(); }, 20000);
    }

    // Opens a report as the tree opens a saved set, and waits for its list.
    static frmPlayLogsReport* openSaved(frmMain& w, const QString& name, const QString& settings)
    {
        FeatureRequest request{Feature::PlayLogReport, QStringLiteral("saved")};
        request.name = name;
        request.settings = settings;
        w.requests().request(request);
        frmPlayLogsReport* report = reportWindow(w);
        // A window whose run outlasts the 20-second wait yields null, the same as no window, so
        // one ASSERT_NE covers both cases.
        if (report && !waitForRun(*report))
            return nullptr;
        return report;
    }

    // Replaces the selection with whole rows through the selection model, leaving the current
    // index alone.
    static void select(frmPlayLogsReport& report, const QList<int>& rows)
    {
        report.lvwHDItems->clearSelection();
        for (int row : rows)
            report.lvwHDItems->selectionModel()->select(report.model().index(row, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Twelve plays of cart 10, nine of cart 20 and three of cart 30, all yesterday.
    frmMain& stationWithCountedPlays()
    {
        frmMain& w = loggedOnWindowWithCarts({cart(10, "Twelve"), cart(20, "Nine"), cart(30, "Three")});
        // Each cart's plays are one minute apart, from 1:00, 2:00 and 3:00 in turn. Cart 10's last
        // play is therefore 3600 + 11 × 60 = 4260 seconds, or 01:11:00.
        for (int i = 0; i < 12; ++i)
            play(w, 10, kYesterday, 3600.0 + i * 60);
        for (int i = 0; i < 9; ++i)
            play(w, 20, kYesterday, 7200.0 + i * 60);
        for (int i = 0; i < 3; ++i)
            play(w, 30, kYesterday, 10800.0 + i * 60);
        return w;
    }

    // An unreadable file gives empty bytes, so the comparisons fail.
    static QByteArray fileBytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QString pdfText(const QString& pdf)
    {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!process.waitForFinished(20000))
            return {};
        return QString::fromUtf8(process.readAllStandardOutput());
    }
};

}  // namespace

TEST_F(PlayLogsReportWindowsTest, TheLastSevenDaysFromTheTreeRunAtOnceAndWriteTheirReconciliationFiles)
{
    // The "|" in the description is the reconciliation file's field separator, so it must come out
    // as a space.
    frmMain& w = loggedOnWindowWithCarts({cart(10042, "Morning Jingle"), cart(7, "News | Weather")});
    // 50607 seconds is 14:03:27 and 50700 is 14:05:00. The played lengths 12.6 and 12.4 appear in
    // the files rounded, as 13 and 12.
    play(w, 10042, kYesterday - 1, 50607.0, 12.6, 1, "P45000-1-3");
    play(w, 7, kYesterday - 1, 50700.0, 59.4, 1, "A|B");
    play(w, 10042, kYesterday, 3600.0, 12.4, 1, "P45000-2-1");
    play(w, 7, kYesterday - 9, 3600.0, 10.0);  // before the week

    const QString settingsFile = path("station-rec.ini");
    // The folder, prefix and date format match the names that fileOf builds below, and "HVR1" is
    // written as every line's second field.
    ASSERT_TRUE((ReconciliationSettings{path("rec files"), "HDR", "yyyyMMdd", "HVR1"}).save(settingsFile));
    ASSERT_EQ(w.components().playoutGeneral->setReconciliationSettingsFile(settingsFile), 0);

    w.openNode(w.findNode("PLAYLOGREPORT1"));
    frmPlayLogsReport* report = reportWindow(w);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle(), "Play Logs Report - 'Show carts played in the last 7 days'");
    ASSERT_TRUE(waitForRun(*report));
    PlayLogsModel& model = report->model();
    // Three plays fall within the last seven days; the play nine days back is left out.
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_FALSE(model.isCollated());
    // Row 0 is the earliest play, and a per-play line has no count.
    EXPECT_EQ(model.text(0, PlayLogsColumn::Time), "14:03:27");
    EXPECT_EQ(model.text(0, PlayLogsColumn::Count), "n/a");
    EXPECT_EQ(model.text(2, PlayLogsColumn::Cart), "10042");
    EXPECT_EQ(report->lblStatus->text(), "Search complete");
    EXPECT_TRUE(report->cmdGenerateReconciliationFile->isEnabled());

    prompts.answer(PromptAnswer::Ok);
    report->cmdGenerateReconciliationFile->click();
    EXPECT_EQ(prompts.texts(), QStringList{"Your reconciliation file(s) have been generated"});
    const auto fileOf = [this](int day) -> QString {
        return path("rec files") + "/HDR" + DayNumber::toDate(day).toString("yyyyMMdd") + ".REC";
    };
    // One file per day that had plays, holding that day's plays in time order. The cart is
    // right-aligned, the description padded, the seconds right-aligned, and any "|" in description
    // or reference turned into a space. Lines end in CR LF.
    EXPECT_EQ(fileBytes(fileOf(kYesterday - 1)),
              QByteArray("14:03:27|HVR1|   10042|Morning Jingle                |  13|P45000-1-3\r\n"
                         "14:05:00|HVR1|       7|News   Weather                |  59|A B\r\n"));
    EXPECT_EQ(fileBytes(fileOf(kYesterday)),
              QByteArray("01:00:00|HVR1|   10042|Morning Jingle                |  12|P45000-2-1\r\n"));
    EXPECT_EQ(QDir(path("rec files")).entryList(QDir::Files).size(), 2);

    // A second run of the command writes the same files again.
    prompts.answer(PromptAnswer::Ok);
    report->cmdGenerateReconciliationFile->click();
    EXPECT_EQ(QDir(path("rec files")).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(fileBytes(fileOf(kYesterday)),
              QByteArray("01:00:00|HVR1|   10042|Morning Jingle                |  12|P45000-2-1\r\n"));
}

TEST_F(PlayLogsReportWindowsTest, WithoutReconciliationSettingsTheButtonDoesNothing)
{
    frmMain& w = loggedOnWindowWithCarts({cart(10, "Ten")});
    play(w, 10, kYesterday, 3600.0);
    frmPlayLogsReport* report = openSaved(w, "Week", R"(PlayedRec="168")");
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->model().rowCount(), 1);
    // With no reconciliation settings file set, the click asks and writes nothing.
    report->cmdGenerateReconciliationFile->click();
    EXPECT_TRUE(prompts.records().isEmpty());
}

TEST_F(PlayLogsReportWindowsTest, ACollatedListCountsPlaysMostPlayedFirstAndIsNoReconciliation)
{
    frmMain& w = stationWithCountedPlays();
    frmPlayLogsReport* report = openSaved(w, "Most played", R"(PlayedRec="168" Collate="1")");
    ASSERT_NE(report, nullptr);
    PlayLogsModel& model = report->model();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.text(0, PlayLogsColumn::Cart), "10");
    EXPECT_EQ(model.text(0, PlayLogsColumn::Count), "12");
    // The count is zero-padded to five digits, so 12 becomes 00012 and 9 becomes 00009.
    EXPECT_EQ(model.text(0, PlayLogsColumn::CountNumbers), "00012");
    EXPECT_EQ(model.text(1, PlayLogsColumn::CountNumbers), "00009");
    EXPECT_EQ(model.text(0, PlayLogsColumn::Time), "01:11:00");  // its last play
    EXPECT_EQ(model.lineKey(0), "10c");
    EXPECT_FALSE(report->cmdGenerateReconciliationFile->isEnabled());

    // The same station listed per play can be reconciled.
    report->setReport("Week", R"(PlayedRec="168")");
    report->command("refresh");
    ASSERT_TRUE(waitForRun(*report));
    EXPECT_EQ(report->model().rowCount(), 24);
    EXPECT_TRUE(report->cmdGenerateReconciliationFile->isEnabled());
}

TEST_F(PlayLogsReportWindowsTest, TheToolbarFollowsTheRunAndTheStatusCountsTheSelection)
{
    frmMain& w = stationWithCountedPlays();
    frmPlayLogsReport* report = openSaved(w, "Most played", R"(PlayedRec="168" Collate="1")");
    ASSERT_NE(report, nullptr);

    // The command returns while the worker still runs. Until it ends, every action except stop is
    // disabled and the search animation shows.
    report->command("refresh");
    ASSERT_TRUE(report->isRunning());  // the plays come from the worker through the event loop
    for (const char* key : {"refresh", "advanced", "print", "exportcsv", "save", "pad"})
        EXPECT_FALSE(report->action(key)->isEnabled()) << key;
    EXPECT_TRUE(report->action("stop")->isEnabled());
    EXPECT_TRUE(report->aniSearch->isVisibleTo(report));
    EXPECT_FALSE(report->cmdGenerateReconciliationFile->isEnabled());
    // Save is refused during the run without asking for a name.
    report->command("save");  // refused while the list fills: nothing asked
    EXPECT_TRUE(prompts.records().isEmpty());
    ASSERT_TRUE(waitForRun(*report));
    for (const char* key : {"refresh", "advanced", "print", "exportcsv", "save", "pad", "play", "edit"})
        EXPECT_TRUE(report->action(key)->isEnabled()) << key;
    EXPECT_FALSE(report->action("stop")->isEnabled());
    EXPECT_FALSE(report->aniSearch->isVisibleTo(report));

    struct Case {
        QList<int> rows;
        const char* collated;
        const char* perPlay;
    };
    // Collated lists count carts and per-play lists count plays. An empty selection has its own
    // wording.
    const QList<Case> cases{{{}, "No carts selected", "No plays selected"},
                            {{1}, "1 cart(s) selected.", "1 play(s) selected."},
                            {{0, 2}, "2 cart(s) selected.", "2 play(s) selected."}};
    for (const Case& c : cases) {
        select(*report, c.rows);
        // The timer's tick, waited for as the user sees it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return report->lblSelectedCount->text() == c.collated; }, 5000))
            << report->lblSelectedCount->text().toStdString();
    }
    // An empty name makes the window title plain. Below, the per-play count is updated by a direct
    // call instead of waiting for the timer.
    report->setReport({}, R"(PlayedRec="168")");
    report->command("refresh");
    ASSERT_TRUE(waitForRun(*report));
    EXPECT_EQ(report->windowTitle(), "Play Logs Report");
    for (const Case& c : cases) {
        select(*report, c.rows);
        report->updateSelectedCount();
        EXPECT_EQ(report->lblSelectedCount->text(), c.perPlay);
    }
}

TEST_F(PlayLogsReportWindowsTest, StopEndsTheRunKeepingItsLines)
{
    frmMain& w = loggedOnWindowWithCarts({cart(10, "Ten")});
    // One play on each of the 30 days before today, all inside PlayedRec="720", so a full run
    // lists 30 lines.
    for (int day = kToday - 30; day < kToday; ++day)
        play(w, 10, day, 3600.0);
    frmPlayLogsReport* report = openSaved(w, "Month", R"(PlayedRec="720")");
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->model().rowCount(), 30);

    // Stop pressed as the first lines come in.
    QMetaObject::Connection stopAtFirst = QObject::connect(&report->model(), &QAbstractItemModel::rowsInserted, report,
                                                           [report] { report->command("stop"); });
    report->command("refresh");
    ASSERT_TRUE(waitForRun(*report));
    // The connection is dropped so later runs are not stopped.
    QObject::disconnect(stopAtFirst);
    EXPECT_EQ(report->lblStatus->text(), "Search stopped");
    const int kept = report->model().rowCount();
    EXPECT_GE(kept, 1);
    // What the worker still had on its way is not listed; the lines found stay.
    QTest::qWait(200);
    EXPECT_EQ(report->model().rowCount(), kept);
    // The lines kept start from the oldest day.
    EXPECT_EQ(report->model().dayAt(0), kToday - 30);
    EXPECT_TRUE(report->action("refresh")->isEnabled());
    EXPECT_FALSE(report->action("stop")->isEnabled());
}

TEST_F(PlayLogsReportWindowsTest, ExportingWithOneLineSelectedExportsTheWholeList)
{
    frmMain& w = stationWithCountedPlays();
    frmPlayLogsReport* report = openSaved(w, "Most played", R"(PlayedRec="168" Collate="1")");
    ASSERT_NE(report, nullptr);
    const QString all = path("all.csv");
    // An empty selection list writes the whole list. This file is the reference for the whole-list
    // exports below.
    ASSERT_TRUE(PlayLogsCsv::write(report->model(), {}, all));

    struct Case {
        const char* what;
        QList<int> selected;
        QStringList carts;
    };
    // A single selected line exports the whole list, just like no selection. Two or more selected
    // lines export only those lines.
    const QList<Case> cases{{"nothing selected", {}, {"10", "20", "30"}},
                            {"one line selected", {1}, {"10", "20", "30"}},
                            {"two lines selected", {0, 2}, {"10", "30"}}};
    QDir().mkpath(path("exports"));
    for (const Case& c : cases) {
        prompts.clear();
        select(*report, c.selected);
        const QString file = path("exports/") + c.what + ".CSV";
        prompts.answerSaveFile(file).answer(PromptAnswer::Ok);
        report->command("exportcsv");
        ASSERT_EQ(prompts.records().size(), 2) << c.what;
        EXPECT_EQ(prompts.records().first().title, "Export Results to CSV File...");
        EXPECT_EQ(prompts.records().last().text, "Your Play Logs Report has been saved into " + QDir::toNativeSeparators(file));
        const QList<QByteArray> lines = fileBytes(file).split('\n');
        ASSERT_EQ(lines.size(), c.carts.size() + 2) << c.what;  // headings, lines, and after the last CR LF nothing
        EXPECT_TRUE(lines.first().startsWith("Date,Time,Count,Count Numbers,")) << c.what;
        for (qsizetype i = 0; i < c.carts.size(); ++i)
            EXPECT_TRUE(lines[i + 1].contains(QByteArray("," + c.carts[i].toUtf8() + ","))) << c.what << " " << lines[i + 1].constData();
        if (c.carts.size() == 3)
            EXPECT_EQ(fileBytes(file), fileBytes(all)) << c.what;
    }
    // The folder of the last export is remembered as the export folder.
    EXPECT_EQ(PlayLogsCsv::exportFolder(), path("exports"));

    // A file that cannot be written is told, never claimed saved.
    prompts.clear();
    const QString unwritable = path("no such folder/plays.CSV");
    prompts.answerSaveFile(unwritable).answer(PromptAnswer::Ok);
    report->command("exportcsv");
    ASSERT_EQ(prompts.records().size(), 2);
    EXPECT_TRUE(prompts.records().last().text.startsWith("Your Play Logs Report could not be saved into "))
        << prompts.records().last().text.toStdString();
    EXPECT_FALSE(QFile::exists(unwritable));

    // Cancel writes nothing.
    prompts.clear();
    // An empty save-file answer is a cancel: only the save dialog is recorded and nothing is
    // written.
    prompts.answerSaveFile(QString());
    report->command("exportcsv");
    EXPECT_EQ(prompts.records().size(), 1);
}

TEST_F(PlayLogsReportWindowsTest, PrintingPrintsTheSelectedLinesOnly)
{
    frmMain& w = stationWithCountedPlays();
    frmPlayLogsReport* report = openSaved(w, "Most played", R"(PlayedRec="168" Collate="1")");
    ASSERT_NE(report, nullptr);
    struct Case {
        const char* what;
        QList<int> selected;
        QStringList printed;
        QStringList left;
    };
    // Unlike export, printing with nothing selected prints the headings and no lines.
    const QList<Case> cases{{"nothing selected: the headings alone", {}, {}, {"Twelve", "Nine", "Three"}},
                            {"two lines selected", {0, 2}, {"Twelve", "Three"}, {"Nine"}}};
    for (const Case& c : cases) {
        prompts.clear();
        const QString pdf = path(QString::fromLatin1(c.what) + ".pdf");
        // This registry value sends the print to the given PDF instead of a printer.
        Registry::writeText(Hive::CurrentUser, ProgramIdentity::kProgramKey, "ReportPrinterPdfFile", pdf);
        select(*report, c.selected);
        prompts.answer(PromptAnswer::Ok);
        report->command("print");
        EXPECT_EQ(prompts.texts(), QStringList{"Your Play Logs Report has been printed on " + pdf}) << c.what;
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains("Count Numbers")) << text.toStdString();
        for (const QString& description : c.printed)
            EXPECT_TRUE(text.contains(description)) << c.what << ": " << description.toStdString();
        for (const QString& description : c.left)
            EXPECT_FALSE(text.contains(description)) << c.what << ": " << description.toStdString();
    }

    // A printer that cannot print is told with its name.
    prompts.clear();
    const QString unwritable = path("no such folder/report.pdf");
    Registry::writeText(Hive::CurrentUser, ProgramIdentity::kProgramKey, "ReportPrinterPdfFile", unwritable);
    prompts.answer(PromptAnswer::Ok);
    report->command("print");
    // The message names the PDF path the printer was set to.
    EXPECT_EQ(prompts.texts(), QStringList{"There was a problem printing your Play Logs Report on " + unwritable});
}

TEST_F(PlayLogsReportWindowsTest, TheCountDownSendsTheMostPlayedCartLastToThePad)
{
    frmMain& w = stationWithCountedPlays();
    QList<FeatureRequest> pad;
    // Pad requests are captured so the carts handed over and their order can be checked.
    w.requests().setHandler(Feature::Pad, [&pad](const FeatureRequest& r) { pad << r; });
    frmPlayLogsReport* report = openSaved(w, "Most played", R"(PlayedRec="168" Collate="1")");
    ASSERT_NE(report, nullptr);

    struct Case {
        const char* what;
        PromptAnswer answer;
        QList<int> selected;
        QList<int> order;  // nothing: the pad is not opened
    };
    // Cancel sends nothing. No keeps the listed order, most played first. Yes reverses it, so cart
    // 10 with 12 plays comes last.
    const QList<Case> cases{{"cancelled", PromptAnswer::Cancel, {0, 1, 2}, {}},
                            {"as listed", PromptAnswer::No, {0, 1, 2}, {10, 20, 30}},
                            {"some lines as listed", PromptAnswer::No, {0, 2}, {10, 30}},
                            {"a count down", PromptAnswer::Yes, {0, 1, 2}, {30, 20, 10}}};
    for (const Case& c : cases) {
        pad.clear();
        prompts.clear();
        select(*report, c.selected);
        prompts.answer(c.answer);
        report->command("pad");
        EXPECT_EQ(prompts.texts(), QStringList{"Do you want the list arranged as a count down?"}) << c.what;
        if (c.order.isEmpty()) {
            EXPECT_TRUE(pad.isEmpty()) << c.what;
            continue;
        }
        ASSERT_EQ(pad.size(), 1) << c.what;
        EXPECT_EQ(pad.first().action, "open") << c.what;
        EXPECT_EQ(pad.first().carts, c.order) << c.what;
    }
    // The count down leaves the list in its order, most played last.
    EXPECT_EQ(report->model().cartAt(2), 10);
    EXPECT_EQ(report->lvwHDItems->horizontalHeader()->sortIndicatorSection(), PlayLogsColumn::CountNumbers);

    // A per-play list asks nothing.
    report->setReport({}, R"(PlayedRec="168")");
    report->command("refresh");
    ASSERT_TRUE(waitForRun(*report));
    pad.clear();
    prompts.clear();
    // Per play, rows follow time order, so row 0 is cart 10's first play and row 23 is cart 30's
    // last. No question is asked.
    select(*report, {0, 23});
    report->command("pad");
    EXPECT_TRUE(prompts.records().isEmpty());
    ASSERT_EQ(pad.size(), 1);
    EXPECT_EQ(pad.first().carts, (QList<int>{10, 30}));
}

TEST_F(PlayLogsReportWindowsTest, PlayEditAndDragOfferTheSelectedCart)
{
    frmMain& w = stationWithCountedPlays();
    QList<FeatureRequest> seen;
    w.requests().setHandler(Feature::CartPlayers, [&seen](const FeatureRequest& r) { seen << r; });
    w.requests().setHandler(Feature::CartEditor, [&seen](const FeatureRequest& r) { seen << r; });
    frmPlayLogsReport* report = openSaved(w, "Most played", R"(PlayedRec="168" Collate="1")");
    ASSERT_NE(report, nullptr);
    // With nothing selected, play sends no request.
    report->command("play");  // nothing selected: nothing asked for
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(report->selectedCartNumber(), "") << "the player keys are given no cart";
    select(*report, {1});
    EXPECT_EQ(report->selectedCartNumber(), "20");
    report->command("play");
    report->command("edit");
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].feature, Feature::CartPlayers);
    EXPECT_EQ(seen[0].action, "play");
    EXPECT_EQ(seen[0].cart, 20);
    EXPECT_EQ(seen[1].feature, Feature::CartEditor);
    EXPECT_EQ(seen[1].action, "open");
    EXPECT_EQ(seen[1].cart, 20);

    // The cell comes from row 1, cart 20, and the drag text carries that cart number. The caller
    // owns the QMimeData the model returns, hence the unique_ptr.
    const std::unique_ptr<QMimeData> dragged(report->model().mimeData({report->model().index(1, 3)}));
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->text(), R"(!BRHardDiskItem Reference="20")");
    EXPECT_TRUE(report->model().flags(report->model().index(0, 0)) & Qt::ItemIsDragEnabled);
}

TEST_F(PlayLogsReportWindowsTest, SavingRefusesNamesTheTreeCannotHoldAndAddsTheSetToTheTree)
{
    frmMain& w = stationWithCountedPlays();
    frmPlayLogsReport* report = openSaved(w, {}, R"(PlayedRec="168" Collate="1")");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle(), "Play Logs Report");
    // The stored sets before the refusals, so it can be shown that the refusals leave them
    // unchanged.
    const QList<Report_FN::SavedReport> before = Report_FN::LoadReportSettings(w.reportsFolder(), Report_FN::rkPlayLogReports);

    struct Refused {
        const char* typed;
        const char* refusal;
    };
    // The first prompt is the name input, and value(1) is the refusal shown for that name. Blank
    // names, a leading '(' and any '|' are all refused.
    for (const Refused& r : {Refused{"(Run a custom Play Logs Report)", "You cannot start a Report name with the '(' character"},
                             Refused{"Top | week", "You cannot include the | character in Report names"},
                             Refused{"  ", "You must enter a name for this report"}}) {
        prompts.clear();
        prompts.answerInput(QString::fromUtf8(r.typed)).answer(PromptAnswer::Ok);
        report->command("save");
        EXPECT_EQ(prompts.texts().value(1), r.refusal) << r.typed;
        EXPECT_EQ(report->windowTitle(), "Play Logs Report") << r.typed;
    }
    EXPECT_EQ(Report_FN::LoadReportSettings(w.reportsFolder(), Report_FN::rkPlayLogReports), before);

    prompts.clear();
    prompts.answerInput(QStringLiteral("Top of the week"));
    report->command("save");
    EXPECT_EQ(prompts.records().first().text, "What do you want to call the settings that generated this Report?");
    EXPECT_EQ(report->windowTitle(), "Play Logs Report - 'Top of the week'");
    // The new set appears in the tree under this key with the typed name as its text.
    QTreeWidgetItem* node = w.findNode("PLAYLOGREPORT4");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), "Top of the week");
    const QList<Report_FN::SavedReport> after = Report_FN::LoadReportSettings(w.reportsFolder(), Report_FN::rkPlayLogReports);
    // It is stored last, with type "logs" and the window's settings.
    EXPECT_EQ(after.last(), (Report_FN::SavedReport{"Top of the week", "logs", R"(PlayedRec="168" Collate="1")"}));

    // The name taken: overwritten in its place on Yes.
    prompts.clear();
    report->setReport("Top of the week", R"(PlayedRec="720")");
    // The typed name matches the saved one regardless of case and trailing spaces. Yes overwrites
    // that set in place, so the count is unchanged and the stored name keeps its first spelling.
    prompts.answerInput(QStringLiteral("top of the WEEK ")).answer(PromptAnswer::Yes);
    report->command("save");
    EXPECT_TRUE(prompts.texts().value(1).startsWith("There is already a set of Report Settings saved as 'top of the WEEK'"));
    const QList<Report_FN::SavedReport> overwritten =
        Report_FN::LoadReportSettings(w.reportsFolder(), Report_FN::rkPlayLogReports);
    ASSERT_EQ(overwritten.size(), after.size());
    EXPECT_EQ(overwritten.last(), (Report_FN::SavedReport{"Top of the week", "logs", R"(PlayedRec="720")"}));
}

TEST_F(PlayLogsReportWindowsTest, TheOptionsLoadTheirSettings)
{
    frmMain& w = loggedOnWindowWithCarts({cart(1, "One")});
    PlayoutGeneral& general = *w.components().playoutGeneral;
    ASSERT_EQ(general.addComputer(3, "Studio 3"), 0);
    ASSERT_EQ(general.addComputer(7, "Studio 7"), 0);
    struct Case {
        const char* settings;
        bool recently;
        QString period;  // the chosen entry's text; empty: none chosen
    };
    // PlayedRec="100" matches no entry, so nothing is chosen although "recently" stays checked.
    // Empty settings choose the last day. A start and end date select the range option and enable
    // the date control.
    const QList<Case> cases{
        {R"(PlayedRec="168")", true, "in the last week"},
        {R"(PlayedRec="100")", true, {}},
        {"", true, "in the last day"},
        {R"(PlayedRec="8760" Collate="1")", true, "in the last year"},
        {R"(PlayedStartD="46083" PlayedStartT="3600" PlayedEndD="46085" PlayedEndT="86399.99")", false, {}},
    };
    for (const Case& c : cases) {
        frmPlayLogsOptions options(QString::fromUtf8(c.settings), &general, w.stationDatabaseName());
        EXPECT_EQ(options.optPlayedRecently->isChecked(), c.recently) << c.settings;
        EXPECT_EQ(options.optPlayedRange->isChecked(), !c.recently) << c.settings;
        EXPECT_EQ(options.dateRange->isEnabled(), !c.recently) << c.settings;
        if (c.recently)
            EXPECT_EQ(options.comboPlayedRecently->currentText(), c.period) << c.settings;
        EXPECT_EQ(options.chkCollate->isChecked(), QByteArray(c.settings).contains("Collate")) << c.settings;
    }

    // The computers keep the order of the settings, and computer 9, unknown to the station, is
    // shown as "Computer 9". settings() gives back the same string with its keys in the same
    // order.
    frmPlayLogsOptions range(R"(HDStart="100" HDEnd="200" PlayedStartD="46083" PlayedStartT="3600" PlayedEndD="46085" )"
                             R"(PlayedEndT="86399.99" Computers="7|3|9")",
                             &general, w.stationDatabaseName());
    EXPECT_EQ(range.txtStartCart->text(), "100");
    EXPECT_EQ(range.txtEndCart->text(), "200");
    EXPECT_EQ(range.dateRange->dtpStart->dateTime(), QDateTime(QDate(2026, 3, 2), QTime(1, 0)));
    EXPECT_EQ(range.dateRange->dtpEnd->dateTime(), QDateTime(QDate(2026, 3, 4), QTime(23, 59, 59)));
    ASSERT_EQ(range.listComputers->count(), 3);
    EXPECT_EQ(range.listComputers->item(0)->text(), "Studio 7");
    EXPECT_EQ(range.listComputers->item(1)->text(), "Studio 3");
    EXPECT_EQ(range.listComputers->item(2)->text(), "Computer 9");
    EXPECT_EQ(range.settings(), R"(HDStart="100" HDEnd="200" PlayedStartD="46083" PlayedStartT="3600" PlayedEndD="46085" )"
                                R"(PlayedEndT="86399.99" Computers="7|3|9")");
}

TEST_F(PlayLogsReportWindowsTest, TheOptionsRefuseOkAndDuplicateComputersAndWriteTheirKeysInOrder)
{
    frmMain& w = loggedOnWindowWithCarts({cart(1, "One")});
    PlayoutGeneral& general = *w.components().playoutGeneral;
    ASSERT_EQ(general.addComputer(3, "Studio 3"), 0);
    ASSERT_EQ(general.addComputer(7, "Studio 7"), 0);

    // PlayedRec="100" matches no entry, so the first Ok is refused for lacking a period.
    frmPlayLogsOptions options(R"(PlayedRec="100")", &general, w.stationDatabaseName());
    struct Case {
        const char* what;
        std::function<void()> change;
        QString refusal;  // empty: OK closes the dialog
        PromptIcon icon;
    };
    // The cases run in order, and each change builds on the last. The second picks a period so the
    // cart check is reached; the third fixes the carts so the date range check is reached.
    const QList<Case> cases{
        {"no period chosen", [] {}, "You must select a Played period!", PromptIcon::Exclamation},
        {"the end cart before the start",
         [&] {
             options.comboPlayedRecently->setCurrentIndex(2);
             options.txtStartCart->setText("500");
             options.txtEndCart->setText("20");
         },
         "Your 'End Cart' is before your 'Start Cart'", PromptIcon::Information},
        {"a range ending before it starts",
         [&] {
             options.txtEndCart->setText("900");
             options.optPlayedRange->setChecked(true);
             options.dateRange->dtpStart->setDateTime(QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
             // Clearing the minimum lets the end box take a time before the start.
             options.dateRange->dtpEnd->clearMinimumDateTime();
             options.dateRange->dtpEnd->setDateTime(QDateTime(QDate(2026, 3, 4), QTime(12, 0)));
         },
         "The end of the period must not be before its start", PromptIcon::Exclamation},
    };
    for (const Case& c : cases) {
        prompts.clear();
        c.change();
        prompts.answer(PromptAnswer::Ok);
        options.accept();
        EXPECT_NE(options.result(), QDialog::Accepted) << c.what;
        ASSERT_EQ(prompts.records().size(), 1) << c.what;
        EXPECT_EQ(prompts.records().first().text, c.refusal) << c.what;
        EXPECT_EQ(prompts.records().first().icon, c.icon) << c.what;
    }

    // Computers: each once, in the order added; removing takes the current one.
    options.comboComputers->setCurrentIndex(options.comboComputers->findData(7));
    options.cmdAddComputer->click();
    options.comboComputers->setCurrentIndex(options.comboComputers->findData(3));
    options.cmdAddComputer->click();
    prompts.clear();
    prompts.answer(PromptAnswer::Ok);
    options.cmdAddComputer->click();
    EXPECT_EQ(prompts.texts(), QStringList{"You have already added this Computer to the list!"});
    ASSERT_EQ(options.listComputers->count(), 2);
    // Row 0 is Studio 7, the first added, so removing it leaves Studio 3.
    options.listComputers->setCurrentRow(0);
    options.cmdRemoveComputer->click();
    ASSERT_EQ(options.listComputers->count(), 1);
    EXPECT_EQ(options.listComputers->item(0)->text(), "Studio 3");

    options.dateRange->setPeriod(46083, 0, 46084, 86399.99);
    options.chkCollate->setChecked(true);
    prompts.clear();
    options.accept();
    EXPECT_EQ(options.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.records().isEmpty());
    // Keys are written in a fixed order: cart range, period, Collate, then Computers.
    EXPECT_EQ(options.settings(), R"(HDStart="500" HDEnd="900" PlayedStartD="46083" PlayedStartT="0" )"
                                  R"(PlayedEndD="46084" PlayedEndT="86399.99" Collate="1" Computers="3")");
}

TEST_F(PlayLogsReportWindowsTest, TheBrowseButtonsPickTheCartsFromTheCartBrowser)
{
    frmMain& w = loggedOnWindowWithCarts({cart(10, "Ten"), cart(20, "Twenty")});
    frmPlayLogsOptions options({}, w.components().playoutGeneral.get(), w.stationDatabaseName());
    // The handler waits for the browser to list the cart, since its results fill in while the
    // dialog is open. It then selects the cart and presses OK. If the cart never shows, the test
    // fails and the picker is rejected, so the modal closes.
    const auto pick = [](int number) {
        whenModalShown([number](QWidget* modal) {
            auto* picker = qobject_cast<dlgPickCart*>(modal);
            ASSERT_NE(picker, nullptr);
            EXPECT_EQ(picker->windowTitle(), "Play Logs Report - Choose a Cart");
            if (!QTest::qWaitFor([&] { return picker->browser->results().rowOf(number) >= 0; }, 20000)) {
                ADD_FAILURE() << "cart " << number << " is not listed";
                picker->reject();
                return;
            }
            picker->browser->selectCart(number);
            click(picker, "cmdOK");
        });
    };
    // Each handler is set just before the button whose modal it answers.
    pick(20);
    options.cmdBrowseCartEnd->click();
    pick(10);
    options.cmdBrowseCartStart->click();
    EXPECT_EQ(options.txtStartCart->text(), "10");
    EXPECT_EQ(options.txtEndCart->text(), "20");
    // Options opened with empty settings default to PlayedRec="24", which is written after the
    // cart range.
    EXPECT_TRUE(options.settings().startsWith(R"(HDStart="10" HDEnd="20" PlayedRec="24")")) << options.settings().toStdString();
}

TEST_F(PlayLogsReportWindowsTest, ACustomReportShowsItsOptionsFirstAndANewOneIsOfferedForSaving)
{
    frmMain& w = stationWithCountedPlays();
    // Cancelled options open nothing.
    whenModalShown([](QWidget* modal) { click(modal, "cmdCancel"); });
    // This node shows the options before opening a window, and Cancel opens nothing.
    w.openNode(w.findNode("PLAYLOGREPORT"));
    EXPECT_EQ(reportWindow(w), nullptr);

    whenModalShown([](QWidget* modal) {
        auto* options = qobject_cast<frmPlayLogsOptions*>(modal);
        ASSERT_NE(options, nullptr);
        // Entry 2 is the week, as the resulting PlayedRec="168" shows.
        options->comboPlayedRecently->setCurrentIndex(2);
        options->chkCollate->setChecked(true);
        click(options, "cmdOK");
    });
    w.openNode(w.findNode("PLAYLOGREPORT"));
    frmPlayLogsReport* report = reportWindow(w);
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(waitForRun(*report));
    EXPECT_EQ(report->settings(), R"(PlayedRec="168" Collate="1")");
    EXPECT_EQ(report->model().rowCount(), 3);
    EXPECT_EQ(report->windowTitle(), "Play Logs Report");

    // "advanced" runs again with the options chosen.
    whenModalShown([](QWidget* modal) {
        auto* options = qobject_cast<frmPlayLogsOptions*>(modal);
        ASSERT_NE(options, nullptr);
        EXPECT_TRUE(options->chkCollate->isChecked());
        options->chkCollate->setChecked(false);
        options->txtStartCart->setText("20");
        click(options, "cmdOK");
    });
    report->command("advanced");
    ASSERT_TRUE(waitForRun(*report));
    // Without collating and starting at cart 20, the list holds carts 20 and 30: 9 + 3 = 12 plays.
    EXPECT_EQ(report->settings(), R"(HDStart="20" PlayedRec="168")");
    EXPECT_EQ(report->model().rowCount(), 12);

    const int windows = int(w.mdiArea->subWindowList().size());
    whenModalShown([](QWidget* modal) {
        auto* options = qobject_cast<frmPlayLogsOptions*>(modal);
        ASSERT_NE(options, nullptr);
        // Entry 4 gives PlayedRec="720", as the stored settings below show.
        options->comboPlayedRecently->setCurrentIndex(4);
        click(options, "cmdOK");
    });
    prompts.answerInput(QStringLiteral("Last month"));
    // The "new" node saves the chosen options under a typed name and opens no window, so the
    // window count is unchanged.
    w.openNode(w.findNode("PLAYLOGREPORTnew"));
    EXPECT_EQ(prompts.records().first().title, "Save Report Settings");
    EXPECT_EQ(w.mdiArea->subWindowList().size(), windows);
    QTreeWidgetItem* node = w.findNode("PLAYLOGREPORT4");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), "Last month");
    EXPECT_EQ(Report_FN::LoadReportSettings(w.reportsFolder(), Report_FN::rkPlayLogReports).last().Settings,
              R"(PlayedRec="720")");
}

TEST_F(PlayLogsReportWindowsTest, TheChartShowsForAChartSetTogglesAndABarSelectsItsLines)
{
    frmMain& w = stationWithCountedPlays();
    w.openNode(w.findNode("PLAYLOGREPORT3"));  // "Show the most played carts this week": Chart="1"
    frmPlayLogsReport* report = reportWindow(w);
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(waitForRun(*report));
    EXPECT_TRUE(report->chartPanel->isVisibleTo(report));
    EXPECT_TRUE(report->action("chart")->isChecked());

    // The week per play: a bar a day; yesterday's bar stands for every play.
    PlayLogsChartData& data = report->chartPanel->chartData();
    EXPECT_EQ(data.kind(), PlayLogsChartData::Kind::PlaysPerDay);
    // The bar index is the day's offset from the chart's first day.
    const int yesterdayBar = kYesterday - data.firstDay();
    ASSERT_NE(report->chartPanel->barSet(0), nullptr);
    // Emitting clicked directly skips mouse mapping. All 24 plays fall on yesterday, so every line
    // is selected.
    Q_EMIT report->chartPanel->barSet(0)->clicked(yesterdayBar);
    EXPECT_EQ(report->selectedRows().size(), 24);
    // The day before yesterday has no plays, so clicking its bar clears the selection.
    Q_EMIT report->chartPanel->barSet(0)->clicked(yesterdayBar - 1);
    EXPECT_TRUE(report->selectedRows().isEmpty());

    // The chart command hides the panel and unchecks the action. Triggering the action shows the
    // panel again.
    report->command("chart");
    EXPECT_FALSE(report->chartPanel->isVisibleTo(report));
    EXPECT_FALSE(report->action("chart")->isChecked());
    report->action("chart")->trigger();
    EXPECT_TRUE(report->chartPanel->isVisibleTo(report));

    // Collated: the most played carts; the first bar is the most played cart's line.
    report->setReport("Most played", R"(PlayedRec="168" Collate="1" Chart="1")");
    report->command("refresh");
    ASSERT_TRUE(waitForRun(*report));
    EXPECT_EQ(data.kind(), PlayLogsChartData::Kind::MostPlayedCarts);
    ASSERT_EQ(data.topCarts().size(), 3);
    // The first bar is cart 10 with its 12 plays.
    EXPECT_EQ(data.topCarts().first(), (PlayLogsChartData::CartBar{10, 12}));
    Q_EMIT report->chartPanel->barSet(0)->clicked(1);
    ASSERT_EQ(report->selectedRows().size(), 1);
    EXPECT_EQ(report->model().cartAt(report->selectedRows().first()), 20);

    // A set without the key opens without the chart.
    report->setReport("Week", R"(PlayedRec="168")");
    EXPECT_FALSE(report->chartPanel->isVisibleTo(report));
}
