#include "components/CartRecord.h"
#include "components/FeatureRequests.h"
#include "import/ImportWizardLogic.h"
#include "import/ui/frmImportAudio.h"
#include "support/ui/MainWindowFixture.h"

#include "app/ui/LogoMdiArea.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

namespace {

using ImportWindowsTest = MainWindowTest;

QList<frmImportAudio*> wizardsOf(frmMain& w)
{
    QList<frmImportAudio*> found;
    for (QMdiSubWindow* frame : w.mdiArea->subWindowList())
        if (auto* wizard = qobject_cast<frmImportAudio*>(frame->widget()))
            found << wizard;
    return found;
}

TEST_F(ImportWindowsTest, TheTreeOpensOneWizardAndTheBrowsersCartBecomesItsStart)
{
    // A cart whose audio file is there holds audio; the first empty cart is proposed.
    QDir().mkpath(path("station/audio"));
    const QString audio = writeFile(path("station/audio/1.wav"), QByteArray("RIFF"));
    CartRecord taken;
    taken.CartNumber = 1;
    taken.Description = "Taken";
    taken.Length = 10.0f;
    taken.FileName = audio;
    frmMain& w = loggedOnWindowWithCarts({taken});
    w.requests().request(FeatureRequest{Feature::ImportWizard, QStringLiteral("files")});
    ASSERT_EQ(wizardsOf(w).size(), 1);
    frmImportAudio* wizard = wizardsOf(w).first();
    EXPECT_EQ(wizard->currentPage(), ImportWizardLogic::ImportFiles);
    EXPECT_EQ(wizard->txtInitialHDRef->text(), "2");

    FeatureRequest fromBrowser{Feature::ImportWizard, QStringLiteral("files")};
    fromBrowser.cart = 4321;
    w.requests().request(fromBrowser);
    ASSERT_EQ(wizardsOf(w).size(), 1);
    EXPECT_EQ(wizard->txtInitialHDRef->text(), "4321");

    wizard->cmdCancel->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizardsOf(w).isEmpty(); }, 5000));
}

TEST_F(ImportWindowsTest, TheCdRequestSaysRippingIsNotAvailableAndOpensAtTheStart)
{
    frmMain& w = loggedOnWindowWithCarts({});
    prompts.answer(PromptAnswer::Ok);
    w.requests().request(FeatureRequest{Feature::ImportWizard, QStringLiteral("cd")});
    EXPECT_EQ(prompts.texts(), QStringList{"CD ripping is not available yet"});
    ASSERT_EQ(wizardsOf(w).size(), 1);
    EXPECT_EQ(wizardsOf(w).first()->currentPage(), ImportWizardLogic::Welcome);
}

}  // namespace
