#pragma once

#include "components/CartSearch.h"

#include <QAbstractTableModel>
#include <QList>

#include <functional>

// The carts a search found, as the browser lists them: appended as they arrive, sorted by
// any column, with the cart number of each row at Qt::UserRole.
class CartResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        CartColumn,
        DescriptionColumn,
        Line2Column,
        Line3Column,
        LengthColumn,
        IntroColumn,
        ExtroColumn,
        CopyrightCodeColumn,
        CategoryColumn,
        LastPlayedColumn,
        ColumnCount
    };

    explicit CartResultsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Dragged rows carry the cart reference text of their carts.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    void setStationDatabaseName(const QString& name) { m_stationDatabase = name; }

    void clear();
    // Appends rows; while a sort other than by ascending cart number is set, the whole list
    // is kept in that order.
    void append(const QList<CartSearchRow>& rows);
    // Rows of listed carts read again: each takes the place of its cart's row (a cart not
    // listed is not added), and the list keeps its order with selections on their carts.
    void updateRows(const QList<CartSearchRow>& rows);
    // Takes the carts off the list (those not listed are passed over).
    void removeCarts(const QList<int>& carts);

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    int cartAt(int row) const;
    // The row of a cart; -1 when not listed.
    int rowOf(int cart) const;
    const CartSearchRow& at(int row) const { return m_rows[row]; }

    // Seconds as the lists of the suite show them: "m:ss.s", "h:mm:ss.s" past an hour.
    static QString formatSeconds(double seconds);

private:
    bool sortedByCartNumber() const { return m_sortColumn == CartColumn && m_sortOrder == Qt::AscendingOrder; }
    void sortRows();
    // Changes the order of the rows, keeping selections on their carts.
    void reorder(const std::function<void()>& change);

    QList<CartSearchRow> m_rows;
    QString m_stationDatabase;
    int m_sortColumn = CartColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
