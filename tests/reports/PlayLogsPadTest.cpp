/*
 * Checks PlayLogsPad::runningOrder, which turns the selected rows of a finished play logs list
 * into a list of carts. It leaves out carts without audio and carts deleted since the run, and
 * reports progress through an optional callback. On a count down it puts the least played first.
 * The fixture gives four carts 12, 9, 5 and 3 plays on one day.
 */
#include "reports/PlayLogsPad.h"

#include "PlayLogsStation.h"

namespace {

class PlayLogsPadTest : public PlayLogsStationTest {
protected:
    void SetUp() override
    {
        PlayLogsStationTest::SetUp();
        cart(10, "Twelve plays");
        cart(20, "Nine plays");
        // Cart 30 has plays but a length of -1, which marks a cart without audio, so it never
        // appears in an order.
        cart(30, "No audio", {}, -1.0f);
        cart(40, "Three plays");
        for (int i = 0; i < 12; ++i)
            play(10, kDay, at(8, i));
        for (int i = 0; i < 9; ++i)
            play(20, kDay, at(9, i));
        for (int i = 0; i < 5; ++i)
            play(30, kDay, at(10, i));
        for (int i = 0; i < 3; ++i)
            play(40, kDay, at(11, i));
    }
};

}  // namespace

TEST_F(PlayLogsPadTest, TheSelectedCartsWithAudioGoInListOrderAndACountDownEndsWithTheMostPlayed)
{
    struct Case {
        const char* what;
        QList<int> selectedCarts;
        bool countDown;
        QList<int> order;
    };
    // A count down puts the least played first, so cart 40 with 3 plays leads and cart 10 with 12
    // plays ends.
    const QList<Case> cases{
        {"most played first", {10, 20, 30, 40}, false, {10, 20, 40}},
        {"a count down", {10, 20, 30, 40}, true, {40, 20, 10}},
        {"some lines", {40, 10}, true, {40, 10}},
        {"nothing selected", {}, true, {}},
    };
    for (const Case& c : cases) {
        PlayLogsModel model;
        ASSERT_TRUE(run(model, days(kDay, kDay) + " Collate=\"1\""));
        QList<int> rows;
        for (int cart : c.selectedCarts)
            rows << model.rowOfCart(cart);
        QList<int> percents;
        const QList<int> order = PlayLogsPad::runningOrder(model, rows, c.countDown, audio,
                                                           [&](int percent) { percents << percent; });
        EXPECT_EQ(order, c.order) << c.what;
        if (!rows.isEmpty())
            EXPECT_EQ(percents.last(), 100) << c.what;
        // A count down also leaves the model with cart 10, the most played, in its last row, even
        // when nothing was selected.
        if (c.countDown)
            EXPECT_EQ(model.cartAt(model.rowCount() - 1), 10) << c.what;
    }
}

TEST_F(PlayLogsPadTest, ACartDeletedSinceTheRunIsLeftOut)
{
    PlayLogsModel model;
    ASSERT_TRUE(run(model, days(kDay, kDay)));
    ASSERT_EQ(audio.deleteCart(20), 0);
    // Without collating, each play is a row. Rows 0 to 11 are cart 10, rows 12 to 20 are cart 20
    // and rows from 26 are cart 40. So rows 12 and 13 both name the deleted cart 20 and drop out.
    const QList<int> order = PlayLogsPad::runningOrder(model, {0, 12, 13, 26}, false, audio);
    EXPECT_EQ(order, (QList<int>{10, 40}));
}
