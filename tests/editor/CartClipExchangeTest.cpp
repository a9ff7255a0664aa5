/*
 * Checks that CartClipExchange::clipTitle wraps a first description line in "Clip of '…'". Lines
 * longer than 40 characters are cut to 40, so the title (9 + 40 + 1 = 50 characters) stays within
 * CartRecord::MaxDescriptionLength.
 */
#include "components/CartRecord.h"
#include "editor/CartClipExchange.h"

#include <gtest/gtest.h>

namespace {

TEST(CartClipExchange, TheClipsTitleFitsADescriptionLine)
{
    const QString fifty(CartRecord::MaxDescriptionLength, u'x');
    const struct {
        QString line1;
        QString title;
    } cases[] = {
        {"", "Clip of ''"},
        {"Morning jingle", "Clip of 'Morning jingle'"},
        {QString(40, u'a'), "Clip of '" + QString(40, u'a') + "'"},
        {QString(41, u'b'), "Clip of '" + QString(40, u'b') + "'"},
        {fifty, "Clip of '" + fifty.left(40) + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line1.toStdString());
        EXPECT_EQ(CartClipExchange::clipTitle(c.line1), c.title);
        // This holds for every case, including a line already at the limit.
        EXPECT_LE(CartClipExchange::clipTitle(c.line1).size(), CartRecord::MaxDescriptionLength);
    }
}

}  // namespace
