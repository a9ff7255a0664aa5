/*
 * Checks that compacting the station database that the playout component has open, run from the
 * main menu, leaves a .BAK copy, reopens the same file and keeps the carts readable. The window is
 * logged on with one cart, so reading that cart back after the compact shows the data survived the
 * close, compact and reopen sequence.
 */
#include "components/CartRecord.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutGeneral.h"
#include "components/PlayoutInterface.h"
#include "support/ui/MainWindowFixture.h"

#include <QAction>
#include <QFileInfo>
#include <QTest>

namespace {

using frmMainDatabaseToolsTest = MainWindowTest;

TEST_F(frmMainDatabaseToolsTest, CompactingTheStationDatabaseInUseClosesItFirstAndOpensItAgain)
{
    CartRecord cart;
    cart.CartNumber = 1001;
    cart.Description = "Morning Show Intro";
    frmMain& w = loggedOnWindowWithCarts({cart});
    PlayoutInterface& playout = w.components().playoutGeneral->playout();
    const QString file = PlayoutInterface::stationDatabaseFile(station.dataLocation);
    ASSERT_TRUE(playout.hasStationDatabase());

    // The scripted prompts are used in order: the file prompt picks the open station file, then
    // Yes, then Ok. This is why exactly three prompt records are expected, and the third holds the
    // final message.
    prompts.answerFiles({file}).answer(PromptAnswer::Yes).answer(PromptAnswer::Ok);
    w.mnuCompactAnyDatabase->trigger();

    ASSERT_EQ(prompts.records().size(), 3);
    EXPECT_EQ(prompts.records()[2].text, "Your Database has been successfully Compacted/Repaired and the old version "
                                         "saved in a new file with a '.BAK' extension");
    // The backup is expected in the station's data location, next to the database.
    EXPECT_TRUE(QFileInfo::exists(station.dataLocation + "/Havrel3-0001.BAK"));
    ASSERT_TRUE(playout.hasStationDatabase());
    EXPECT_EQ(playout.stationDatabaseFile(), file);
    const std::optional<CartRecord> read = w.components().playoutAudio->cart(1001);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Description, "Morning Show Intro");
}

}  // namespace
