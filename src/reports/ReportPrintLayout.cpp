/*
 * Computes where a print table goes on paper: hidden columns are dropped, the rest are scaled by
 * one factor to fill the page width, and the lines are split into pages below a repeated heading.
 */
#include "reports/ReportPrintLayout.h"

bool PrintLayout::layOut(const PrintTable& table, double pageWidth, double pageHeight, double top, double headingHeight,
                         double gap, double lineHeight, PrintLayout& layout, QString& error)
{
    layout = PrintLayout{};
    double total = 0.0;
    for (int column = 0; column < table.widths.size(); ++column)
        if (table.widths.at(column) > 0) {
            layout.columns << column;
            total += table.widths.at(column);
        }
    if (layout.columns.isEmpty() || total <= 0.0) {
        error = QStringLiteral("There are no columns to print");
        return false;
    }
    const double header = headingHeight + gap;
    if (pageWidth <= 0.0 || pageHeight < top + header + lineHeight || pageHeight < header + lineHeight) {
        error = QStringLiteral("The page is too small to print on");
        return false;
    }
    // Example: widths 800, 0 and 1700 on a page 500 wide give a total of 2500 and a scale of 0.2.
    // The two visible columns sit at left 0 and 160, and are 160 and 340 wide.
    layout.scale = pageWidth / total;
    double left = 0.0;
    for (const int column : std::as_const(layout.columns)) {
        const double width = table.widths.at(column) * layout.scale;
        layout.left << left;
        layout.width << width;
        left += width;
    }
    QList<int> page;
    double y = top + header;
    for (int line = 0; line < table.lines.size(); ++line) {
        // A page always takes at least one line, so no line is lost. Later pages start below the
        // heading only, without 'top'. An empty table still gives one empty page.
        if (y + lineHeight > pageHeight && !page.isEmpty()) {
            layout.pages << page;
            page.clear();
            y = header;
        }
        page << line;
        y += lineHeight;
    }
    layout.pages << page;
    return true;
}
