#include "app/Havrel3_Common_FN.h"
#include "app/MainWindowPlacement.h"
#include "app/ui/LogoMdiArea.h"
#include "components/CartRecord.h"
#include "components/CartStore.h"
#include "components/CartStoreTestFiles.h"
#include "components/GeneralLibrary.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutGeneral.h"
#include "editor/ui/VelvetEditWindows.h"
#include "support/ui/MainWindowFixture.h"

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>

namespace {

using frmMainWindowsTest = MainWindowTest;

QRect availableArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST_F(frmMainWindowsTest, TheFirstStartFillsTheScreenAndTheNextOpensWhereTheLastWasLeft)
{
    ASSERT_TRUE(prepareStation(station, path("station")));
    dialogs.answerLogon(std::nullopt);
    frmMain& first = makeWindow({});
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.pending() == 0; }));

    // The whole of the screen's available area, frame and all, and never beyond it; the
    // limiter's minimum never asks for more than the screen holds.
    EXPECT_TRUE(availableArea().contains(first.frameGeometry())) << "main window off the screen";
    EXPECT_GE(first.frameGeometry().width(), availableArea().width() - 1);
    EXPECT_GE(first.frameGeometry().height(), availableArea().height() - 1);
    const QSize frame = first.frameGeometry().size() - first.size();
    EXPECT_LE(first.minimumWidth() + frame.width(), availableArea().width());
    EXPECT_LE(first.minimumHeight() + frame.height(), availableArea().height());

    // Closing remembers it; a start after one that was left maximised opens maximised.
    const QRect normal = first.normalGeometry();
    ASSERT_TRUE(first.close());
    window.reset();
    GeneralLibrary::instance().releaseInstanceLock();
    EXPECT_EQ(MainWindowPlacement::load(Havrel3_Common_FN::kProgramKey), (MainWindowPlacement{normal, false}));
    ASSERT_TRUE((MainWindowPlacement{normal, true}).save(Havrel3_Common_FN::kProgramKey));

    dialogs.answerLogon(std::nullopt);
    frmMain& next = makeWindow({});
    ASSERT_TRUE(next.Load());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.pending() == 0; }));
    EXPECT_TRUE(next.isMaximized());
    EXPECT_TRUE(availableArea().contains(next.frameGeometry()));
}

TEST_F(frmMainWindowsTest, ACartReportAndCartEditorsOpenWhollyInsideTheWorkspace)
{
    frmMain& w = loggedOnWindowWithCarts({});
    const QString wav = writeFile(path("tone.wav"), cartfiles::sineWav(2000, 8000, 1));
    CartStore store(*w.components().reredurid, *w.components().playoutAudio);
    for (const int cart : {101, 102}) {
        ASSERT_EQ(store.importAudio(cart, wav, false), 0);
    }
    w.components().playoutGeneral->setCartNumberRange(1, 99999);

    // Each asks for more room than this screen's workspace has; the later ones open further
    // in, as the workspace places them.
    w.openNode(w.findNode("AUDIOREPORT3"));
    w.openNode(w.findNode("AUDIOREPORT1"));
    ASSERT_NE(VelvetEditWindows::OpenCart(w, 101), nullptr);
    ASSERT_NE(VelvetEditWindows::OpenCart(w, 102), nullptr);

    const QRect workspace = w.mdiArea->viewport()->rect();
    const QList<QMdiSubWindow*> children = w.mdiArea->subWindowList(QMdiArea::CreationOrder);
    int checked = 0;
    for (QMdiSubWindow* child : children) {
        if (!child->isVisible())
            continue;  // the audio browser until it is asked for
        ++checked;
        EXPECT_TRUE(workspace.contains(child->geometry()))
            << child->widget()->windowTitle().toStdString() << " at " << child->x() << ',' << child->y() << ' '
            << child->width() << 'x' << child->height() << " in " << workspace.width() << 'x' << workspace.height();
    }
    EXPECT_EQ(checked, 4);
}

}  // namespace
