#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A list to put on paper: its headings, its columns' widths on screen (twips; 0 is a hidden
// column, never printed), its lines and which of their cells are bold.
struct PrintTable {
    QStringList headings;
    QList<int> widths;
    QList<QStringList> lines;
    QList<QList<bool>> bold;  // per line and column; missing entries are plain

    bool isBold(int line, int column) const { return bold.value(line).value(column, false); }
};

// Where a table goes on its pages, in the page's units: the visible columns, each scaled by
// one factor so that together they fill the printable width, and the lines of each page
// below its heading row, rule and gap.
struct PrintLayout {
    double scale = 0.0;
    QList<int> columns;  // visible columns, in order
    QList<double> left;  // their left edges
    QList<double> width; // their printed widths
    QList<QList<int>> pages;  // the lines of each page

    // Lays 'table' out on pages 'pageWidth' by 'pageHeight'; 'top' is taken by what comes
    // before the table on the first page. False with 'error' when nothing can be printed
    // (no visible column, or a page too small for a heading and one line).
    static bool layOut(const PrintTable& table, double pageWidth, double pageHeight, double top, double headingHeight,
                       double gap, double lineHeight, PrintLayout& layout, QString& error);
};
