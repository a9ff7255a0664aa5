#pragma once

#include "reports/ReportPrintLayout.h"

#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;

// Prints a list as a table: the heading row in bold with a rule under it and a 60-twip
// gap, then one printed line per list line, every visible column scaled by one factor so
// the table fills the page's width, the heading row again at the top of each new page.
// Paints on any paged device: a printer, or a PDF file.
class cPrinting {
public:
    static constexpr int HeadingGapTwips = 60;

    // Prints 'table' under the lines of 'headingBlock' (first page only). False with
    // lastError() on a fault; nothing is said to the user.
    bool printTable(QPagedPaintDevice& device, const QString& title, const PrintTable& table,
                    const QStringList& headingBlock = {});
    QString lastError() const { return m_lastError; }

private:
    void printHeadings(QPainter& painter, const PrintTable& table, const PrintLayout& layout, double& y);

    QString m_lastError;
    double m_gap = 0.0;
};
