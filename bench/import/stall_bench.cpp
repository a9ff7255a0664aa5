// Event-loop stall benchmark of the import wizard: the longest gap between ticks of a 5 ms
// timer on the window's thread while (1) a folder of files is added to the wizard's file
// list and (2) an import run converts and imports a folder into carts. Both drive the real
// wizard (offscreen) over the real station of a settings profile. Prints, for each, the
// longest stall and its ratio to 50 ms (aim: below 1).
//
//   import_stall_bench PROFILE LIST_FOLDER RUN_FOLDER FIRST_CART
//
// HAVREL_CONFIG_ROOT must name a throw-away configuration root (bench/import/run-stall.sh
// sets one up); the run overwrites the carts from FIRST_CART on.
#include "components/CartStore.h"
#include "components/ComponentDialogs.h"
#include "components/HavrelLibrary.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutInterface.h"
#include "components/RereduridInterface.h"
#include "core/ScriptedPrompter.h"
#include "import/ui/frmImportAudio.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr double kAimMs = 50.0;

// The longest gap between ticks of a 5 ms timer on this thread while it runs.
class StallMeter {
public:
    StallMeter()
    {
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, double(m_clock.nsecsElapsed()) / 1e6);
            m_clock.restart();
        });
        m_ticker.start(5);
        m_clock.start();
    }
    double longestMs() const { return m_longest; }

private:
    QTimer m_ticker;
    QElapsedTimer m_clock;
    double m_longest = 0;
};

// Lets the event loop run until 'done' holds (checked every 10 ms); false after 'seconds'.
bool runUntil(const std::function<bool()>& done, int seconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

void report(const char* what, double stallMs)
{
    std::printf("%-44s longest stall %7.1f ms  ratio %.2f%s\n", what, stallMs, stallMs / kAimMs,
                stallMs < kAimMs ? "" : "  (not below the aim of 1)");
}

// The files of 'folder' added to a fresh wizard's list; -1 when they did not all arrive.
double addFolder(const frmImportAudio::Context& context, const QString& folder, int& listed)
{
    frmImportAudio wizard(context);
    wizard.show();
    StallMeter meter;
    wizard.DisplayWizard(2, folder);
    const bool read = runUntil([&] { return !wizard.isReadingFolder(); }, 600);
    QApplication::processEvents();
    listed = wizard.lvwFiles->topLevelItemCount();
    return read ? meter.longestMs() : -1;
}

// The files of 'folder' imported into carts from 'firstCart' on, converted to the station's
// format; -1 when the run did not reach the finish page.
double importFolder(const frmImportAudio::Context& context, const QString& folder, int firstCart,
                    ScriptedPrompter& prompts, QString& results)
{
    frmImportAudio wizard(context);
    wizard.show();
    wizard.DisplayWizard(2, folder);
    if (!runUntil([&] { return !wizard.isReadingFolder(); }, 600))
        return -1;
    QApplication::processEvents();
    wizard.cmdNext->click();  // the cart numbers
    wizard.optAssignHDRefs->setChecked(true);
    wizard.txtInitialHDRef->setText(QString::number(firstCart));
    wizard.chkOverwriteHDItems->setChecked(true);
    wizard.cmdNext->click();  // the format
    wizard.optAudioFormatDefault->setChecked(true);
    wizard.chkNormalise->setChecked(false);
    wizard.cmdNext->click();  // the summary
    prompts.answer(PromptAnswer::Yes);
    StallMeter meter;
    wizard.cmdNext->click();  // runs the import, letting the window work while it goes on
    results = wizard.txtResults->toPlainText();
    return wizard.currentPage() == ImportWizardLogic::Finish ? meter.longestMs() : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "Usage: import_stall_bench PROFILE LIST_FOLDER RUN_FOLDER FIRST_CART\n");
        return 2;
    }
    const QString profile = QString::fromLocal8Bit(argv[1]);
    ScriptedPrompter prompts;
    prompts.setUnexpectedHandler([](const QString& what) { std::fprintf(stderr, "unexpected: %s\n", qPrintable(what)); });
    setPrompter(&prompts);

    NoComponentDialogs dialogs;
    HavrelLibrary library(dialogs);
    if (!library.loadProfile(profile)) {
        std::fprintf(stderr, "the profile '%s' could not be read\n", argv[1]);
        return 1;
    }
    auto playout = std::make_shared<PlayoutInterface>();
    PlayoutGeneral general(playout);
    general.setHavrelLibrary(&library);
    PlayoutAudio audio(playout);
    RereduridInterface reredurid(dialogs);
    if (!playout->hasStationDatabase() || !reredurid.loadProfile(profile)) {
        std::fprintf(stderr, "the profile '%s' has no station to import into\n", argv[1]);
        return 1;
    }
    CartStore store(reredurid, audio);
    frmImportAudio::Context context;
    context.store = &store;
    context.general = &general;

    int listed = 0;
    const double adding = addFolder(context, QString::fromLocal8Bit(argv[2]), listed);
    if (adding < 0) {
        std::fprintf(stderr, "the folder was not read\n");
        return 1;
    }
    report(qPrintable(QStringLiteral("adding %1 files to the list").arg(listed)), adding);

    QString results;
    const double importing = importFolder(context, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]).toInt(),
                                          prompts, results);
    if (importing < 0) {
        std::fprintf(stderr, "the import did not finish:\n%s\n", qPrintable(results));
        return 1;
    }
    report("an import run converting into carts", importing);
    return prompts.unexpected().isEmpty() ? 0 : 1;
}
