/*
 * Checks how PrintLayout::layOut fits a table to a page: the visible column widths are scaled by
 * one factor to fill the page width, and the lines are split over pages under repeated headings.
 * tableOf builds a table with the given widths, one heading per column and that many lines of 'x'
 * cells. layOut returns false with an error text when there is nothing to lay out or the page
 * cannot hold a line.
 */
#include "reports/ReportPrintLayout.h"

#include <gtest/gtest.h>

namespace {

PrintTable tableOf(const QList<int>& widths, int lines)
{
    PrintTable table;
    table.widths = widths;
    for (int column = 0; column < widths.size(); ++column)
        table.headings << QStringLiteral("H%1").arg(column);
    for (int line = 0; line < lines; ++line)
        table.lines << QStringList(widths.size(), QStringLiteral("x"));
    return table;
}

}  // namespace

// The scale is the page width divided by the sum of the visible widths. For {1000, 0, 3000} on
// 2000 that is 2000 / 4000 = 0.5, so column 2 starts at 1000 * 0.5 = 500. A width of 0 hides its
// column.
TEST(ReportPrintLayout, ColumnsAreScaledByOneFactorToFillThePageAndHiddenOnesAreLeftOut)
{
    struct Case {
        const char* what;
        QList<int> widths;
        double pageWidth;
        double scale;
        QList<int> columns;
        QList<double> left;
    } cases[] = {
        {"twice as wide as the page: half", {2000, 4000, 2000}, 4000, 0.5, {0, 1, 2}, {0, 1000, 3000}},
        {"narrower than the page: wider", {500, 500}, 2000, 2.0, {0, 1}, {0, 1000}},
        {"a hidden column", {1000, 0, 3000}, 2000, 0.5, {0, 2}, {0, 500}},
    };
    for (const Case& c : cases) {
        PrintLayout layout;
        QString error;
        // After the table come the page width, the page height, the block above the table on the
        // first page, the heading height, the gap under the heading and the line height.
        ASSERT_TRUE(PrintLayout::layOut(tableOf(c.widths, 3), c.pageWidth, 1000, 0, 20, 4, 10, layout, error)) << c.what;
        EXPECT_DOUBLE_EQ(layout.scale, c.scale) << c.what;
        EXPECT_EQ(layout.columns, c.columns) << c.what;
        EXPECT_EQ(layout.left, c.left) << c.what;
        double total = 0;
        for (double width : layout.width)
            total += width;
        EXPECT_DOUBLE_EQ(total, c.pageWidth) << c.what;
    }
}

TEST(ReportPrintLayout, LinesContinueOnNewPagesUnderTheirHeadings)
{
    // A page of 100: heading 20 and gap 4 leave room for 7 lines of 10; the first page also
    // holds a block of 30 above the table, leaving room for 4.
    PrintLayout layout;
    QString error;
    ASSERT_TRUE(PrintLayout::layOut(tableOf({1000}, 12), 500, 100, 30, 20, 4, 10, layout, error));
    ASSERT_EQ(layout.pages.size(), 3);
    EXPECT_EQ(layout.pages[0], (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(layout.pages[1], (QList<int>{4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(layout.pages[2], (QList<int>{11}));
}

TEST(ReportPrintLayout, NothingToPrintIsAFaultNotADivisionByZero)
{
    PrintLayout layout;
    QString error;
    EXPECT_FALSE(PrintLayout::layOut(tableOf({0, 0}, 2), 500, 100, 0, 20, 4, 10, layout, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(PrintLayout::layOut(tableOf({}, 2), 500, 100, 0, 20, 4, 10, layout, error));
    // A page of 20 holds only the heading, with no room for a single line of 10.
    EXPECT_FALSE(PrintLayout::layOut(tableOf({100}, 2), 500, 20, 0, 20, 4, 10, layout, error)) << "too small a page";
}
