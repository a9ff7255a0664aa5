#pragma once

#include <QWidget>

struct CartSearchCriteria;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QDoubleSpinBox;

// What the Reredurid browser searches for: the words, the cart range and the cart report's
// filters. Used by the browser and by the cart report's options dialog.
class ctlBrowserFilters : public QWidget {
    Q_OBJECT
public:
    explicit ctlBrowserFilters(QWidget* parent = nullptr);

    CartSearchCriteria criteria() const;
    void setCriteria(const CartSearchCriteria& criteria);
    // Shows or hides the filter row under the words and range.
    void setFiltersShown(bool shown);

    QLineEdit* txtSearch = nullptr;
    QLineEdit* txtFromCart = nullptr;
    QLineEdit* txtToCart = nullptr;
    QWidget* fraFilters = nullptr;
    QComboBox* cmbAudioFormat = nullptr;
    QCheckBox* chkLengthErrors = nullptr;
    QCheckBox* chkLongExtros = nullptr;
    QDoubleSpinBox* txtExtroSeconds = nullptr;

Q_SIGNALS:
    // Enter in one of the boxes.
    void searchRequested();
};
