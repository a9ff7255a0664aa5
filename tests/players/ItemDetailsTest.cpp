/*
 * Checks both ways between a cart number and an "[HDReference]" condition. conditionFor writes the
 * condition, and cartOf reads a cart back only from one quoted number in the cart range, ignoring
 * case and spaces; any other condition gives no cart.
 */
#include "players/ItemDetails.h"

#include <gtest/gtest.h>

namespace {

TEST(ItemDetailsTest, TheConditionGivesItsCartNumberOnly)
{
    struct Case {
        QString condition;
        std::optional<int> cart;
    };
    const Case cases[] = {
        {ItemDetails::conditionFor(1234), 1234},
        {"[HDReference]=\"7\"", 7},
        {" [hdreference] = \" 42 \" ", 42},
        {"[HDReference]=\"0\"", std::nullopt},          // not a cart number
        {"[HDReference]=\"100000000\"", std::nullopt},  // past the last cart
        {"[HDReference]=7", std::nullopt},              // the number must be quoted
        {"[HDReference]=\"7\" OR [HDReference]=\"8\"", std::nullopt},
        {"[Title]=\"7\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemDetails::cartOf(c.condition), c.cart) << c.condition.toStdString();
    // The exact text conditionFor writes, which the first case also reads back.
    EXPECT_EQ(ItemDetails::conditionFor(1234), "[HDReference]=\"1234\"");
}

}  // namespace
