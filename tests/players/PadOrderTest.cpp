/*
 * Checks PadOrder, a running order of cart numbers. One test edits an order in memory, and the
 * other saves and loads it under each login name.
 */
#include "players/PadOrder.h"

#include "support/TestEnvironment.h"

namespace {

using PadOrderTest = HavrelTest;

TEST_F(PadOrderTest, ChangesKeepTheRunningOrderAndLeaveOutWhatIsNoCart)
{
    PadOrder order;
    order.append({30, 10, 20});
    // 0, -4 and 100000000 are not cart numbers and are left out, while 10 may appear twice.
    order.append({10, 0, -4, 100000000, 40});
    EXPECT_EQ(order.carts(), (QList<int>{30, 10, 20, 10, 40})) << "appended in order, a cart may come twice";
    order.setCart(1, 11);
    // Index 9 lies past the end, so 50 is added at the end instead. Setting cart 0 at index 2
    // below is ignored and keeps 20.
    order.setCart(9, 50);
    order.setCart(2, 0);
    EXPECT_EQ(order.carts(), (QList<int>{30, 11, 20, 10, 40, 50}));
    order.remove(0);
    // Indexes out of range remove nothing.
    order.remove(-1);
    order.remove(99);
    EXPECT_EQ(order.carts(), (QList<int>{11, 20, 10, 40, 50}));
    order.replace({7, -7, 8});
    EXPECT_EQ(order.carts(), (QList<int>{7, 8}));
}

TEST_F(PadOrderTest, EachUserKeepsHisOwnOrder)
{
    ASSERT_TRUE(PadOrder({1, 2, 3}).save("alice"));
    ASSERT_TRUE(PadOrder({9, 8}).save("bob"));
    // A null login name keeps an order of its own.
    ASSERT_TRUE(PadOrder({5}).save(QString()));
    EXPECT_EQ(PadOrder::load("alice").carts(), (QList<int>{1, 2, 3}));
    // The login is matched ignoring case and the trailing space.
    EXPECT_EQ(PadOrder::load("ALICE ").carts(), (QList<int>{1, 2, 3})) << "log-ins match in any case";
    EXPECT_EQ(PadOrder::load("bob").carts(), (QList<int>{9, 8}));
    EXPECT_EQ(PadOrder::load(QString()).carts(), QList<int>{5});
    EXPECT_TRUE(PadOrder::load("carol").carts().isEmpty());
    // Login names are any text; none reaches another's order.
    ASSERT_TRUE(PadOrder({4}).save("a\\b=c;[d]"));
    EXPECT_EQ(PadOrder::load("a\\b=c;[d]").carts(), QList<int>{4});
    // Saving an empty order clears alice's order and leaves bob's as it was.
    ASSERT_TRUE(PadOrder().save("alice"));
    EXPECT_TRUE(PadOrder::load("alice").carts().isEmpty());
    EXPECT_EQ(PadOrder::load("bob").carts(), (QList<int>{9, 8}));
}

}  // namespace
