#pragma once

#include <QDialog>

#include <optional>

class ctlBrowser;
class PlayoutGeneral;
class QDialogButtonBox;
class QLabel;

// A modal cart picker: the question over a cart browser that searches the station at once;
// OK (or opening a cart in the list) picks the selected cart. The cart editor's audio
// commands and the reports' cart boxes pick their carts with it.
class dlgPickCart : public QDialog {
    Q_OBJECT
public:
    dlgPickCart(const QString& title, const QString& question, const PlayoutGeneral* general,
                const QString& stationDatabaseName, QWidget* parent = nullptr);

    // Shows the picker; the cart picked, absent when cancelled.
    static std::optional<int> pick(const QString& title, const QString& question, const PlayoutGeneral* general,
                                   const QString& stationDatabaseName, QWidget* parent);

    int pickedCart() const { return m_picked; }

    QLabel* lblQuestion = nullptr;
    ctlBrowser* browser = nullptr;
    QDialogButtonBox* buttons = nullptr;

private:
    void pickSelected();
    void pickCart(int cart);

    int m_picked = 0;
};
