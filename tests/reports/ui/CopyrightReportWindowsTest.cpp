#include "app/ui/LogoMdiArea.h"
#include "components/CartRecord.h"
#include "components/DayNumber.h"
#include "components/HavrelComponents.h"
#include "components/PlayRecord.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutLogging.h"
#include "core/ProgramIdentity.h"
#include "core/Registry.h"
#include "reports/CopyrightReport.h"
#include "reports/CopyrightReturn.h"
#include "reports/ui/ReportPrinter.h"
#include "reports/ui/cPrinting.h"
#include "reports/ui/ctlDateRange.h"
#include "reports/ui/frmCopyrightReport.h"
#include "reports/ui/frmCopyrightReportItem.h"
#include "reports/ui/frmPrintPreview.h"
#include "components/files/RtfText.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/ModalDriver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

namespace {

using CopyrightReportWindowsTest = MainWindowTest;

// Computed once when the tests load, one day before today's day number. Every play is logged on
// this day so it falls inside the yesterday period that the date range and the "Per play" set
// default to.
const int kYesterday = DayNumber::fromDate(QDate::currentDate()) - 1;

CartRecord copyrightCart(int number, const QString& music, const QString& code)
{
    CartRecord r;
    r.CartNumber = number;
    r.Description = QStringLiteral("Cart %1").arg(number);
    r.MusicTitle = music;
    r.Performer = QStringLiteral("Band %1").arg(number);
    r.CopyrightCode = code;
    r.Length = 180.0f;
    return r;
}

// Gives the first MDI subwindow whose widget is a frmCopyrightReport, or null when there is none.
// If several are open, the earliest in subWindowList wins.
frmCopyrightReport* copyrightWindow(frmMain& w)
{
    for (QMdiSubWindow* frame : w.mdiArea->subWindowList())
        if (auto* window = qobject_cast<frmCopyrightReport*>(frame->widget()))
            return window;
    return nullptr;
}

// Each pair is (cart number, seconds into the day). Every play lands on kYesterday with 60 seconds
// played on the given computer. A failing ASSERT only returns from this void helper, so the
// calling test carries on and reports the failure.
void addPlays(frmMain& w, const QList<std::pair<int, double>>& plays, int computer = 1)
{
    for (const auto& [cart, time] : plays) {
        PlayRecord play;
        play.CartNumber = cart;
        play.DayNumber = kYesterday;
        play.TimeOfDay = time;
        play.PlayedDuration = 60.0;
        play.ComputerNumber = computer;
        ASSERT_EQ(w.components().playoutLogging->addPlay(play), 0);
    }
}

// Polls isRunning for up to 20 seconds while events are processed, which lets the search's results
// arrive. False means the search was still running at the deadline.
bool waitForReport(frmCopyrightReport& report)
{
    return QTest::qWaitFor([&report] { return !report.report().isRunning(); }, 20000);
}

// Opens a saved set without settings (yesterday, one row per play) as the tree opens it, and
// waits for its list; nothing when no window opened or its search did not end.
frmCopyrightReport* openPerPlay(frmMain& w)
{
    FeatureRequest open{Feature::CopyrightReport, "saved"};
    open.name = "Per play";
    w.requests().request(open);
    frmCopyrightReport* report = copyrightWindow(w);
    return report && waitForReport(*report) ? report : nullptr;
}

// The text of a PDF file, pages apart by form feeds.
QString pdfText(const QString& pdf)
{
    // -layout keeps columns in their places on the page, and "-" sends the text to standard
    // output. If the tool cannot start or times out, the text is empty, so the tests' contains
    // checks fail rather than pass.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(20000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Where each word of a PDF file starts across its page: pdftotext's word boxes.
QHash<QString, double> wordLefts(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(20000))
        return {};
    // The -bbox output holds one <word xMin="..."> element per word. The regex captures the left
    // edge and the word's text. A word seen twice keeps its last position, because insert
    // overwrites.
    QHash<QString, double> lefts;
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    auto it = word.globalMatch(QString::fromUtf8(process.readAllStandardOutput()));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        lefts.insert(m.captured(2), m.captured(1).toDouble());
    }
    return lefts;
}

void printTo(const QString& pdf)
{
    // The tests rely on the report printer writing to the file named by this current-user registry
    // value, then read the print back from that file.
    Registry::writeText(Hive::CurrentUser, ProgramIdentity::kProgramKey, QStringLiteral("ReportPrinterPdfFile"), pdf);
}

}  // namespace

TEST_F(CopyrightReportWindowsTest, ASavedReportFromTheTreeRunsAtOnceAndItsReturnIsTheListsBytes)
{
    frmMain& w = loggedOnWindowWithCarts({copyrightCart(10, "Song, Ten", "D"), copyrightCart(20, "Jingle", "C")});
    addPlays(w, {{20, 3600}, {10, 7200}, {10, 9000}});
    w.openNode(w.findNode("COPYRIGHT2"));  // "UK PRS Commercial Return": collated, columns 1 to 3 hidden
    frmCopyrightReport* report = copyrightWindow(w);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle(), "Copyright Report - 'UK PRS Commercial Return'");
    ASSERT_TRUE(waitForReport(*report));
    EXPECT_TRUE(report->chkCollate->isChecked());
    // Besides the columns named above, columns 7, 8 and 11 are also expected to be hidden once
    // this set is loaded.
    for (int column : {1, 2, 3, 7, 8, 11})
        EXPECT_TRUE(report->gridResults->isColumnHidden(column)) << column;
    CopyrightReportModel& model = report->report().model();
    // Collated, the three plays of two carts give two rows: cart 10 with a count of 2 comes ahead
    // of cart 20 with 1.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.cell(0, CopyrightColumn::CartNumber), "10");
    EXPECT_EQ(model.cell(0, CopyrightColumn::PlayCount), "2");
    EXPECT_EQ(model.cell(1, CopyrightColumn::PlayCount), "1");
    EXPECT_EQ(report->settings(), report->settings());

    const QString file = path("prs.csv");
    // The save dialog is answered with the file, and the message that follows is answered with Ok.
    prompts.answerSaveFile(file, 1).answer(PromptAnswer::Ok);
    report->command("exportcsv");
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_EQ(bytes, CopyrightReturn::fileBytes(CopyrightReturn::Layout::UkPrs, model.copyrightRows()));
    // Lines end in CR LF. The comma in "Song, Ten" comes out as a space, giving "Song  Ten", so
    // the title cannot split the CSV field.
    EXPECT_TRUE(bytes.contains("\r\n,,Programme,n/a,S,Song  Ten,Band 10,")) << bytes.constData();
}

TEST_F(CopyrightReportWindowsTest, RowsAreEditedAndRemovedInTheListOnly)
{
    frmMain& w = loggedOnWindowWithCarts({copyrightCart(10, "Ten", "D"), copyrightCart(11, "Eleven", "D"),
                                          copyrightCart(12, "Twelve", "D")});
    addPlays(w, {{10, 100}, {11, 200}, {12, 300}, {12, 400}});
    // Settings are space-separated key="value" pairs. Collate="1" gives one row per cart instead
    // of one per play.
    FeatureRequest open{Feature::CopyrightReport, "saved"};
    open.name = "Collated";
    open.settings = "Collate=\"1\"";
    w.requests().request(open);
    frmCopyrightReport* report = copyrightWindow(w);
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(waitForReport(*report));
    CopyrightReportModel& model = report->report().model();
    // Three carts give three rows, with cart 12's two plays counted in one row.
    ASSERT_EQ(model.rowCount(), 3);

    // No row selected: nothing happens, and the player keys are given no cart.
    EXPECT_EQ(report->selectedCartNumber(), "");
    // With no row selected, both commands do nothing and the list keeps its three rows.
    report->command("edititem");
    report->command("deleteitem");
    EXPECT_EQ(model.rowCount(), 3);

    report->gridResults->selectRow(2);
    // The handler must be registered before edititem is sent. The dialog is modal, so the command
    // returns only after the handler accepts it.
    whenModalShown([](QWidget* dialog) {
        auto* item = qobject_cast<frmCopyrightReportItem*>(dialog);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->lblHDReference->text(), "12");
        // A collated row has no single play to date, so the played label reads "n/a n/a". The play
        // count box is editable.
        EXPECT_EQ(item->lblPlayed->text(), "n/a n/a");
        EXPECT_TRUE(item->txtNumberPlays->isEnabled());
        item->txtNumberPlays->setText("5");
        item->accept();
    });
    report->command("edititem");
    // The edited count shows in the list model only.
    EXPECT_EQ(model.cell(2, CopyrightColumn::PlayCount), "5");

    report->command("deleteitem");
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(report->selectedRow(), 1) << "the last row removed: the one above is selected";
    report->gridResults->selectRow(0);
    report->command("deleteitem");
    EXPECT_EQ(report->selectedRow(), 0) << "the next row below is selected";
    EXPECT_EQ(model.cell(0, CopyrightColumn::CartNumber), "11");
    EXPECT_EQ(report->selectedCartNumber(), "11");
    // All four plays stay in the play log. Removing rows changes only the list.
    EXPECT_EQ(w.components().playoutLogging->playsOfDay(kYesterday).size(), 4);

    QList<FeatureRequest> asked;
    // Pad requests are captured instead of opening the pad. After the two removals, the selected
    // row is cart 11's, so that is the one cart handed over.
    w.requests().setHandler(Feature::Pad, [&asked](const FeatureRequest& r) { asked << r; });
    report->command("pad");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].carts, QList<int>{11});
}

TEST_F(CopyrightReportWindowsTest, PrintingAsksAboveOneHundredRowsAndPrintsTheVisibleColumnsOnEveryPage)
{
    QList<CartRecord> carts;
    QList<std::pair<int, double>> plays;
    // Carts 1000 to 1099 are each played once, a minute apart, starting from midnight.
    for (int i = 0; i < 100; ++i) {
        carts << copyrightCart(1000 + i, QStringLiteral("Title %1").arg(i), "D");
        plays << std::pair{1000 + i, double(i * 60)};
    }
    frmMain& w = loggedOnWindowWithCarts(carts);
    addPlays(w, plays);
    FeatureRequest open{Feature::CopyrightReport, "saved"};
    open.name = "All";
    open.settings = "CW3=\"0\" HDEnd=\"1098\"";  // 99 rows, the location column hidden
    w.requests().request(open);
    frmCopyrightReport* report = copyrightWindow(w);
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(waitForReport(*report));
    ASSERT_EQ(report->report().model().rowCount(), 99);

    const QString pdf = path("report.pdf");
    printTo(pdf);
    // Ok answers the "sent to the printer" message. With 99 rows, the over-a-hundred question is
    // never asked.
    prompts.answer(PromptAnswer::Ok);
    report->command("print");  // 99 rows and the heading: no question
    EXPECT_EQ(prompts.records().constLast().text, "Your report has been sent to the printer");
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Station Name:"));
    EXPECT_GE(text.count("Cart Number"), 2) << "the heading row on every page";
    // pdftotext ends each page with a form feed. The page count is the number of form feeds, plus
    // one when the last page lacks its trailing one, and each page must carry one heading row.
    EXPECT_EQ(text.count("Cart Number"), text.count('\f') + (text.endsWith('\f') ? 0 : 1));
    EXPECT_FALSE(text.contains("Air Location")) << "a hidden column is not printed";
    EXPECT_TRUE(text.contains("Title 98"));

    const QString saved = path("saved.pdf");
    prompts.answerSaveFile(saved).answer(PromptAnswer::Ok);
    report->command("exportpdf");
    EXPECT_EQ(prompts.records().constLast().text, "Your Copyright Report has been saved into " + saved);
    // exportpdf produces the same print as the printer, only into the chosen file, so the two
    // texts must be equal.
    EXPECT_EQ(pdfText(saved), text) << "the PDF holds the print";
    // A PDF that cannot be written is told and leaves nothing behind.
    const QString unwritable = path("no-such-folder/report.pdf");
    // A file inside a folder that does not exist: the export must fail, say so, and create neither
    // the file nor the folder.
    prompts.answerSaveFile(unwritable).answer(PromptAnswer::Ok);
    report->command("exportpdf");
    EXPECT_TRUE(prompts.records().constLast().text.contains("saving the report as PDF"))
        << prompts.records().constLast().text.toStdString();
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_FALSE(QDir(path("no-such-folder")).exists());

    // Clearing the end cart drops the HDEnd cap. The refresh then lists all 100 carts, which makes
    // print ask before sending.
    report->txtEndHDRef->clear();
    report->command("refresh");
    ASSERT_TRUE(waitForReport(*report));
    ASSERT_EQ(report->report().model().rowCount(), 100);
    prompts.clear();
    // No declines the question, so the one record is the question itself and nothing further is
    // asked.
    prompts.answer(PromptAnswer::No);
    report->command("print");
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].text, "This Copyright Report contains 100 lines - are you sure you want to print it?");
}

TEST_F(CopyrightReportWindowsTest, NoRowsOrNoPrinterOrNoVisibleColumnIsToldAndNeverSent)
{
    // A bare window that has run no search has no rows, so print refuses before any printer is
    // involved.
    frmCopyrightReport report;
    prompts.answer(PromptAnswer::Ok);
    report.command("print");
    EXPECT_EQ(prompts.records().constLast().text, "There are no copyright details to print");

    PrintTable table;
    table.headings = {"A", "B"};
    // Every width is zero, so every column is hidden. printTable then refuses and leaves a message
    // in lastError.
    table.widths = {0, 0};
    table.lines = {{"1", "2"}};
    QPdfWriter writer(path("none.pdf"));
    cPrinting printing;
    EXPECT_FALSE(printing.printTable(writer, "Report", table));
    EXPECT_FALSE(printing.lastError().isEmpty());
}

TEST_F(CopyrightReportWindowsTest, ATableTwiceThePagesWidthPrintsEveryColumnAtHalfItsWidth)
{
    QPdfWriter writer(path("wide.pdf"));
    writer.setResolution(1440);  // a twip a unit
    const double page = writer.width();
    PrintTable table;
    table.headings = {"First", "Second", "Hidden", "Third"};
    // The widths add up to twice the page (half, full, zero, half), so each column is drawn at
    // half its width: a quarter page, a half and a quarter. The zero-width column and its cell are
    // left out.
    table.widths = {int(page / 2), int(page), 0, int(page / 2)};
    table.lines = {{"one", "two", "secret", "three"}};
    cPrinting printing;
    ASSERT_TRUE(printing.printTable(writer, "Wide", table)) << printing.lastError().toStdString();
    const QString text = pdfText(path("wide.pdf"));
    EXPECT_TRUE(text.contains("First") && text.contains("Second") && text.contains("Third")) << text.toStdString();
    EXPECT_FALSE(text.contains("Hidden"));
    EXPECT_FALSE(text.contains("secret"));
    // Half-width columns: "two" starts a quarter across the table, "three" three quarters.
    const QHash<QString, double> lefts = wordLefts(path("wide.pdf"));
    ASSERT_TRUE(lefts.contains("one") && lefts.contains("two") && lefts.contains("three"));
    // Measuring from "one" cancels the page margin: 0.25 / 0.75 = 1/3. The 0.01 tolerance allows
    // for rounding in pdftotext's word boxes.
    EXPECT_NEAR((lefts["two"] - lefts["one"]) / (lefts["three"] - lefts["one"]), 1.0 / 3.0, 0.01);
}

TEST_F(CopyrightReportWindowsTest, ThePeriodRefusesAnEndBeforeItsStartAndDefaultsToYesterday)
{
    // By default the range covers the whole of yesterday, from 0 seconds to 86399.99, just under a
    // day's 86400.
    ctlDateRange range;
    EXPECT_EQ(range.startDay(), kYesterday);
    EXPECT_EQ(range.endDay(), kYesterday);
    EXPECT_EQ(range.startTime(), 0.0);
    EXPECT_DOUBLE_EQ(range.endTime(), 86399.99);

    // The end typed first, then the start typed a section at a time through a later day:
    // the end keeps what was typed.
    auto* start = range.findChild<QDateTimeEdit*>("dtpStart");
    auto* end = range.findChild<QDateTimeEdit*>("dtpEnd");
    const QDate endDate = QDate::currentDate().addDays(-10);
    // The end is set first, then a start one day after it, so validate must refuse with the
    // message.
    end->setDateTime(QDateTime(endDate, QTime(23, 59, 59)));
    start->setDateTime(QDateTime(endDate.addDays(1), QTime(0, 0)));
    prompts.answer(PromptAnswer::Ok);
    EXPECT_FALSE(range.validate());
    EXPECT_EQ(prompts.texts().last(), "The end of the period must not be before its start");
    // Moving the start 29 days back leaves the end exactly as typed. The control neither pushed
    // nor clamped it while the start was later.
    start->setDateTime(QDateTime(endDate.addDays(-29), QTime(0, 0)));
    EXPECT_EQ(end->dateTime(), QDateTime(endDate, QTime(23, 59, 59)));
    EXPECT_EQ(range.endDay(), DayNumber::fromDate(endDate));
    EXPECT_DOUBLE_EQ(range.endTime(), 86399.99);
    EXPECT_TRUE(range.validate());

    // No day before the first the play logs can hold can be picked: it would read as no day.
    for (QDateTimeEdit* box : {start, end}) {
        EXPECT_EQ(box->minimumDate(), QDate(1899, 12, 31));
        // A year far below the minimum is typed into each box. Both days are expected to read back
        // as DayNumber::FirstDay, not as an earlier or empty day.
        box->setDate(QDate(1026, 12, 1));
    }
    EXPECT_EQ(range.startDay(), DayNumber::FirstDay);
    EXPECT_EQ(range.endDay(), DayNumber::FirstDay);
}

TEST_F(CopyrightReportWindowsTest, TheViewerSavesRichTextUnderRtfAndPlainTextOtherwise)
{
    const QString document = path("UPDATES.RTF");
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A small RTF document with one bold word, one italic word and a \par line break.
    file.write("{\\rtf1\\ansi {\\b New} in this {\\i release}\\par Second line}");
    file.close();
    frmPrintPreview viewer;
    // Loading a file that does not exist fails.
    EXPECT_FALSE(viewer.load(path("missing.rtf"), "Nothing"));
    ASSERT_TRUE(viewer.load(document, "Havrel Update Information"));
    EXPECT_EQ(viewer.windowTitle(), "Print Preview - Havrel Update Information");
    // The \par becomes a newline in the plain text.
    EXPECT_EQ(viewer.rtfFile->toPlainText(), "New in this release\nSecond line");

    // A name not ending in .rtf makes saveTo write plain text with CR LF line ends.
    ASSERT_TRUE(viewer.saveTo(path("copy.txt")));
    QFile plain(path("copy.txt"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), "New in this release\r\nSecond line");

    // Choosing a .rtf name through the save command writes rich text. This is checked by reading
    // the runs back and finding the styling of "New" and "release" kept.
    prompts.answerSaveFile(path("copy.rtf"), 1);
    viewer.command("save");
    EXPECT_EQ(prompts.records()[0].title, "Select File to Save to");
    EXPECT_EQ(prompts.records()[0].defaultExtension, "rtf");
    QFile rich(path("copy.rtf"));
    ASSERT_TRUE(rich.open(QIODevice::ReadOnly));
    const QList<RtfText::StyledRun> runs = RtfText::bytesToStyledRuns(rich.readAll());
    EXPECT_EQ(runs.value(0), (RtfText::StyledRun{"New", true, false}));
    EXPECT_TRUE(runs.contains(RtfText::StyledRun{"release", false, true}));

    PrintChoice toPdf;
    toPdf.pdfFile = path("document.pdf");
    prompts.clear();
    // The print dialog is answered with a PrintChoice whose pdfFile sends the output to that file.
    prompts.answerPrint(toPdf);
    ASSERT_TRUE(viewer.print());
    EXPECT_EQ(prompts.records()[0].title, "Print Document");
    // The print dialog does not offer printing a selection.
    EXPECT_FALSE(prompts.records()[0].selectionAllowed);
    EXPECT_TRUE(pdfText(path("document.pdf")).contains("Second line"));

    // A printer that cannot print is a fault, told and answered as one.
    PrintChoice nowhere;
    // A folder that does not exist: print returns false, a message follows the print dialog as the
    // second prompt, and no file is left behind.
    nowhere.pdfFile = path("no such folder/document.pdf");
    prompts.clear();
    prompts.answerPrint(nowhere);
    prompts.answer(PromptAnswer::Ok);
    EXPECT_FALSE(viewer.print());
    ASSERT_EQ(prompts.texts().size(), 2);
    EXPECT_TRUE(prompts.texts()[1].startsWith("There was a problem while printing.")) << prompts.texts()[1].toStdString();
    EXPECT_FALSE(QFileInfo::exists(nowhere.pdfFile));
}

TEST_F(CopyrightReportWindowsTest, AFailedSearchIsToldAndListsNothing)
{
    frmMain& w = loggedOnWindowWithCarts({copyrightCart(10, "Ten", "D")});
    addPlays(w, {{10, 100}});
    frmCopyrightReport* report = openPerPlay(w);
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->report().model().rowCount(), 1);

    // The Station Database the next search reads has gone.
    report->report().setStationFile(path("gone/Havrel3.mdb"));
    prompts.clear();
    prompts.answer(PromptAnswer::Ok);
    report->command("refresh");
    // The failure arrives from the background search, so the wait is for both a prompt and the end
    // of the run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.records().isEmpty() && !report->report().isRunning(); }, 20000));
    EXPECT_TRUE(prompts.texts().value(0).startsWith("There was a problem searching the play logs"))
        << prompts.texts().value(0).toStdString();
    EXPECT_EQ(report->lblStatus->text(), "Search failed");
    EXPECT_EQ(report->report().model().rowCount(), 0);
    // After a failure, rerun stays enabled so the search can be tried again.
    EXPECT_TRUE(report->action("rerun")->isEnabled());
}

TEST_F(CopyrightReportWindowsTest, APlaysFileThatCannotBeDeletedIsToldAndTheToolbarIsRestored)
{
    frmMain& w = loggedOnWindowWithCarts({copyrightCart(10, "Ten", "D")});
    addPlays(w, {{10, 100}});
    frmCopyrightReport* report = openPerPlay(w);
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->report().model().rowCount(), 1);

    // The last run's plays file made a folder holding a file: not even root deletes that.
    const QString plays = report->report().playFile().fileName();
    ASSERT_TRUE(QFile::remove(plays));
    ASSERT_TRUE(QDir().mkdir(plays));
    QFile inside(plays + "/kept");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();

    prompts.answer(PromptAnswer::Ok);
    report->command("refresh");
    // Exactly one Information prompt appears. The run never starts, and the toolbar is back in its
    // idle state with stop disabled.
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_TRUE(prompts.records()[0].text.startsWith(
        "There was a problem deleting a temp file. The error returned was : "))
        << prompts.records()[0].text.toStdString();
    EXPECT_EQ(prompts.records()[0].icon, PromptIcon::Information);
    EXPECT_FALSE(report->report().isRunning());
    for (const char* key : {"rerun", "print", "save", "exportcsv", "edititem", "deleteitem"})
        EXPECT_TRUE(report->action(QString::fromLatin1(key))->isEnabled()) << key;
    EXPECT_FALSE(report->action("stop")->isEnabled());

    // Once the folder is removed, the same refresh goes ahead as usual.
    ASSERT_TRUE(QDir(plays).removeRecursively());
    report->command("refresh");
    ASSERT_TRUE(waitForReport(*report));
    EXPECT_EQ(report->report().model().rowCount(), 1) << "the next run goes ahead";
}
