#pragma once

#include "reports/CopyrightReturn.h"
#include "reports/PlaySearch.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

#include <optional>

class CopyrightPlayFile;

// The copyright report's list. A row keeps only its cart, the number of its play's record
// in the plays file (0 for a row that collates the cart's plays) and its play count; the
// cells are made when asked for, from the play read back from the file and the cart's
// details (each cart's once), so a long list costs little memory.
//
// Cells, by CopyrightColumn: the air date "dd/MM/yyyy" and time "HH:mm:ss" and the
// computer's name of the play ("n/a" in a collated row); the product title, music title and
// performer, each else the description's line; the durations in the cart list's time text,
// else the cart's length. Edits change only the list.
class CopyrightReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        int cart = 0;
        int record = 0;  // 0: a collated row
        int plays = 1;
    };

    explicit CopyrightReportModel(CopyrightPlayFile& plays, QObject* parent = nullptr);

    static QString notApplicable() { return QStringLiteral("n/a"); }
    static QString dateText(int day);
    static QString timeText(double secondsAfterMidnight);

    void setComputerNames(const QHash<int, QString>& names);
    // Details of carts met by a search, each kept once.
    void addCarts(const QList<PlayedCart>& carts);
    // The list's rows, replacing what it showed.
    void setRows(QList<Row> rows, bool collated);
    void clear();
    bool isCollated() const { return m_collated; }

    const Row& row(int index) const { return m_rows.at(index); }
    std::optional<PlayedCart> cartOf(int index) const;
    std::optional<FoundPlay> playOf(int index) const;
    QString cell(int index, int column) const;
    // A row as the returns read it.
    CopyrightRow copyrightRow(int index) const;
    QList<CopyrightRow> copyrightRows() const;

    // Removes a row; the row to select then (the next one below, else the one above), or -1.
    int removeListRow(int index);
    // A new play count of a collated row: digits only, never empty. False changes nothing.
    bool setPlayCount(int index, const QString& text);
    // A cart's details as they are now: every row of the cart shows them; edited counts and
    // removed rows stay as they are. False when the list does not show the cart.
    bool updateCart(const PlayedCart& cart);
    bool showsCart(int cart) const { return m_carts.contains(cart); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString cartCell(const PlayedCart& cart, int column) const;

    CopyrightPlayFile& m_plays;
    QList<Row> m_rows;
    QHash<int, PlayedCart> m_carts;
    QHash<int, QString> m_computerNames;
    bool m_collated = false;
    // The last play read back, as a view asks for every cell of a row in turn.
    mutable int m_cachedRecord = 0;
    mutable FoundPlay m_cachedPlay;
};
