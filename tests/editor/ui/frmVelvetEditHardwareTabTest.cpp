/*
 * Checks how the cart editor's hardware-line lists are filled from the station's wired cards. A
 * cart is imported and given an extro cue on a named line. The station gets two cards with named
 * lines, plus a name saved for a line number that no card has. The editor opened on the cart must
 * list only the wired lines, with their names, and must select the stored cue.
 */
#include "components/CartRecord.h"
#include "components/CartStore.h"
#include "components/CartStoreTestFiles.h"
#include "components/HavrelComponents.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutGeneral.h"
#include "components/RereduridInterface.h"
#include "components/hardware/HardwareLineStore.h"
#include "editor/ui/VelvetEditWindows.h"
#include "editor/ui/frmVelvetEdit.h"
#include "support/ui/MainWindowFixture.h"

#include <QComboBox>

namespace {

using frmVelvetEditHardwareTabTest = MainWindowTest;

TEST_F(frmVelvetEditHardwareTabTest, TheHardwareTabListsTheStationsWiredLines)
{
    frmMain& w = loggedOnWindowWithCarts({});
    CartStore carts(*w.components().reredurid, *w.components().playoutAudio);
    // A generated tone imported as the cart's audio; 0 is the success code these store calls
    // return.
    ASSERT_EQ(carts.importAudio(120, writeFile(path("tone.wav"), cartfiles::sineWav(10000, 8000, 1)), false), 0);
    CartRecord cart;
    ASSERT_EQ(carts.readCart(120, cart), 0);
    cart.Description = "Jingle";
    cart.Extro = 8.0f;
    cart.ExtroCue = CartRecord::packCue(102, CartRecord::CuePulse);
    ASSERT_EQ(carts.writeCart(120, cart), 0);
    HardwareLineStore store(w.components().playoutGeneral->playout());
    // Card 1 with two lines and card 2 with three; the list below expects them as 1, 2 and 101 to
    // 103.
    ASSERT_EQ(store.setCardLineCount(1, 2), 0);
    ASSERT_EQ(store.setCardLineCount(2, 3), 0);
    // The spaces around the name are trimmed in the list, giving "2 On air".
    ASSERT_EQ(store.saveLine(2, {"  On air ", 0, {}}), 0);
    ASSERT_EQ(store.saveLine(102, {"Transmitter", 0, {}}), 0);
    ASSERT_EQ(store.saveLine(150, {"Not wired", 0, {}}), 0);

    frmVelvetEdit* editor = VelvetEditWindows::OpenCart(w, 120);
    ASSERT_NE(editor, nullptr);
    QStringList texts;
    for (int i = 0; i < editor->comboHWLine[2]->count(); ++i)
        texts << editor->comboHWLine[2]->itemText(i);
    EXPECT_EQ(texts, (QStringList{"<N/A>", "1", "2 On air", "101", "102 Transmitter", "103"}));
    EXPECT_EQ(editor->comboHWLine[2]->currentText(), "102 Transmitter");
    EXPECT_EQ(editor->comboHWType[2]->currentText(), "Pulse");
}

}  // namespace
