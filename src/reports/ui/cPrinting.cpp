/*
 * Prints a table on a paged device with QPainter. printTable measures the fonts, lets
 * PrintLayout::layOut pick the visible columns, their positions and widths, and the lines each
 * page holds, then draws the heading block, and page by page the heading row and the lines.
 * printHeadings advances the shared y as it draws and uses m_gap, which printTable sets from the
 * device's resolution first. Any failure stops printing and leaves its message in m_lastError.
 */
#include "reports/ui/cPrinting.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

namespace {
constexpr double kTwipsPerInch = 1440.0;
}

void cPrinting::printHeadings(QPainter& painter, const PrintTable& table, const PrintLayout& layout, double& y)
{
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    // Measured with the bold font on the painter's device, so it matches the headingHeight that
    // layOut planned with.
    const double height = QFontMetricsF(bold, painter.device()).height();
    for (int i = 0; i < layout.columns.size(); ++i)
        painter.drawText(QRectF(layout.left.at(i), y, layout.width.at(i), height), Qt::AlignLeft | Qt::TextSingleLine,
                         table.headings.value(layout.columns.at(i)));
    bold.setBold(false);
    painter.setFont(bold);
    y += height;
    // The rule runs from the page's left edge to the right edge of the last laid-out column.
    painter.drawLine(QPointF(0, y), QPointF(layout.left.constLast() + layout.width.constLast(), y));
    y += m_gap;
}

bool cPrinting::printTable(QPagedPaintDevice& device, const QString& title, const PrintTable& table,
                           const QStringList& headingBlock)
{
    m_lastError.clear();
    Q_UNUSED(title);
    QPainter painter;
    if (!painter.begin(&device)) {
        m_lastError = QStringLiteral("The printer could not be started");
        return false;
    }
    // Twips to device units: 60 twips at 600 dpi is 60 × 600 / 1440 = 25.
    m_gap = HeadingGapTwips * device.logicalDpiY() / kTwipsPerInch;
    QFont font(QStringLiteral("Sans Serif"), 8);
    painter.setFont(font);
    const QFontMetricsF plain(font, &device);
    QFont boldFont = font;
    boldFont.setBold(true);
    const double headingHeight = QFontMetricsF(boldFont, &device).height();
    const double lineHeight = plain.height();
    // A blank line follows a non-empty block: 3 lines of height 40 give 160, no lines give 0.
    // layOut takes it so the first page holds fewer lines.
    const double blockHeight = headingBlock.size() * lineHeight + (headingBlock.isEmpty() ? 0 : lineHeight);

    PrintLayout layout;
    // layOut writes its own reason into m_lastError; the painter is ended before returning.
    if (!PrintLayout::layOut(table, device.width(), device.height(), blockHeight, headingHeight, m_gap, lineHeight,
                             layout, m_lastError)) {
        painter.end();
        return false;
    }
    double y = 0.0;
    for (const QString& line : headingBlock) {
        painter.drawText(QRectF(0, y, device.width(), lineHeight), Qt::AlignLeft | Qt::TextSingleLine, line);
        y += lineHeight;
    }
    y += headingBlock.isEmpty() ? 0 : lineHeight;
    // Pages after the first start at the top with no heading block, only the heading row.
    for (int page = 0; page < layout.pages.size(); ++page) {
        if (page > 0) {
            if (!device.newPage()) {
                m_lastError = QStringLiteral("A new page could not be started");
                painter.end();
                return false;
            }
            y = 0.0;
        }
        printHeadings(painter, table, layout, y);
        for (const int line : layout.pages.at(page)) {
            const QStringList& cells = table.lines.at(line);
            for (int i = 0; i < layout.columns.size(); ++i) {
                const int column = layout.columns.at(i);
                QFont cellFont = font;
                // Boldness is chosen per cell; the plain font is restored after each line.
                cellFont.setBold(table.isBold(line, column));
                painter.setFont(cellFont);
                // A cell wider than its column is clipped at the column's edge.
                painter.drawText(QRectF(layout.left.at(i), y, layout.width.at(i), lineHeight),
                                 Qt::AlignLeft | Qt::TextSingleLine, cells.value(column));
            }
            painter.setFont(font);
            y += lineHeight;
        }
    }
    // end() finishes the output, so a device that cannot complete the document is reported here.
    if (!painter.end()) {
        m_lastError = QStringLiteral("The printer could not finish the document");
        return false;
    }
    return true;
}
