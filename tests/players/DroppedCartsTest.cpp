/*
 * Checks DroppedCarts, which reads dropped cart-reference text and loads the carts it names from
 * one station's database. The fixture makes a station file "Havrel3" in the test directory and
 * writes carts 10, 11 and 12 through a PlayoutAudio that shares the fixture's PlayoutInterface.
 * The loaded helper reduces a load to its cart numbers so that each case reads as text in, numbers
 * out. Accepting a drop is tested apart, on the text alone.
 */
#include "components/CartReference.h"
#include "components/PlayoutAudio.h"
#include "components/PlayoutInterface.h"
#include "players/DroppedCarts.h"
#include "support/TestEnvironment.h"

#include <QDir>

namespace {

// A Station Database "Havrel3" holding carts 10, 11 and 12.
class DroppedCartsTest : public HavrelTest {
protected:
    void SetUp() override
    {
        HavrelTest::SetUp();
        QDir().mkpath(path("data"));
        playout = std::make_shared<PlayoutInterface>();
        // SetUp stops here unless the station file opens with result 0; the carts below need it
        // open.
        ASSERT_EQ(playout->openStationFile(path("data/Havrel3.mdb"), true), 0);
        audio = std::make_unique<PlayoutAudio>(playout);
        for (int number : {10, 11, 12}) {
            CartRecord cart;
            cart.CartNumber = number;
            cart.Description = "Cart " + QString::number(number);
            ASSERT_EQ(audio->writeCart(cart), 0);
        }
    }

    QList<int> loaded(const QString& text) const
    {
        QList<int> numbers;
        // The station name passed here is the one that references without a StationDatabase fall
        // back to, and the one compared against those that name one.
        for (const CartRecord& cart : DroppedCarts::load(text, "Havrel3", *audio))
            numbers << cart.CartNumber;
        return numbers;
    }

    std::shared_ptr<PlayoutInterface> playout;
    std::unique_ptr<PlayoutAudio> audio;
};

TEST_F(DroppedCartsTest, OnlyTheCartsFoundLoadInTheReferencesOrder)
{
    struct Case {
        QString text;
        QList<int> carts;
    };
    const Case cases[] = {
        {CartReference::Format({12, 10}, "Havrel3"), {12, 10}},
        {CartReference::Format({99, 11, 98}, "Havrel3"), {11}},
        {CartReference::Format({98, 99}, "Havrel3"), {}},
        {"!BRHardDiskItem Reference=10", {10}},                             // no station named: ours
        {"!BRHardDiskItem StationDatabase=havrel3 Reference=11,12", {11, 12}},  // case aside
        {CartReference::Format({10, 11}, "Other Station"), {}},             // another station's carts
        {"!BRHardDiskItem StationDatabase=Havrel3", {}},
        {"Reference=10", {}},
        {"10,11", {}},
    };
    // The cases show that references to unknown carts are skipped and the given order is kept. The
    // station name matches in any case, and text lacking the "!BRHardDiskItem" header or a
    // Reference gives nothing.
    for (const Case& c : cases)
        EXPECT_EQ(loaded(c.text), c.carts) << c.text.toStdString();
}

TEST_F(DroppedCartsTest, ADropIsAcceptedOnlyForACartReferenceNamingCarts)
{
    EXPECT_TRUE(DroppedCarts::accepts(CartReference::Format({10}, "Havrel3")));
    // Cart 99 does not exist, yet the drop is accepted. accepts judges only the shape of the text
    // and takes no audio to look carts up in.
    EXPECT_TRUE(DroppedCarts::accepts("!BRHardDiskItem Reference=\"10,99\""));
    EXPECT_FALSE(DroppedCarts::accepts("!BRHardDiskItem StationDatabase=Havrel3"));
    EXPECT_FALSE(DroppedCarts::accepts("!BRHardDiskItem Reference=abc"));
    EXPECT_FALSE(DroppedCarts::accepts("just some text"));
    EXPECT_FALSE(DroppedCarts::accepts(""));
}

}  // namespace
