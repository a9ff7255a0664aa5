#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class CartResultsModel;
class CartSearch;
class QBoxLayout;
class PlayoutGeneral;
class QLabel;
class StationChanges;
class QPushButton;
class QTreeView;
class ctlBrowserFilters;

// The Reredurid browser: finds carts by words, range and the cart report's filters, lists
// them as they arrive without ever holding up the window, and raises what the user asks
// to do with the carts. Its whole state (what to find, the sort, the selected cart) reads
// and writes as a settings string; keys it does not know are kept as they were.
//
// What it lists stays current without searching again: a listed cart that changes here or
// on another workstation has its row read again in place, a deleted one leaves the list.
class ctlBrowser : public QWidget {
    Q_OBJECT
public:
    enum ImportVariant { ImportFiles = 0, ImportFromCD = 1 };
    enum PlayVariant { Play = 0, Cue = 1 };

    explicit ctlBrowser(QWidget* parent = nullptr);
    ~ctlBrowser() override;

    // The Station Database the carts are searched in, and whose changes the list follows.
    // False when it has none open.
    bool setStation(const PlayoutGeneral& general, const QString& stationDatabaseName);
    // For a narrow window: the buttons under the boxes and the report filters hidden.
    void setCompact(bool compact);

    QString settings() const;
    // Takes a state; the next search uses it. Does not search.
    void setSettings(const QString& settings);

    void search();
    void stop();
    bool isSearching() const;

    int selectedCart() const;
    QList<int> selectedCarts() const;
    void selectCart(int cart);

    ctlBrowserFilters* filters = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdStop = nullptr;
    QTreeView* lstCarts = nullptr;
    QLabel* lblStatus = nullptr;

    CartResultsModel& results() const { return *m_model; }
    CartSearch& engine() const { return *m_search; }

Q_SIGNALS:
    void sendToPad(const QList<int>& carts);
    void openCart(int cart);
    void importIntoCart(int cart, int variant);
    void playCart(int cart, int variant);
    void saveSettingsRequested();
    void closeRequested();
    // The search ended (finished, stopped or failed) with this many carts listed.
    void searchEnded(int count);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showMenu(const QPoint& position);
    void onRows(const QList<struct CartSearchRow>& rows);
    void onEnded(const QString& status, int count);
    void setSearching(bool searching);
    void followChanges(StationChanges& changes);
    // Listed carts changed or deleted: their rows are read again, or taken off.
    void refreshCarts(const QList<int>& carts);

    QBoxLayout* m_top = nullptr;
    QBoxLayout* m_buttons = nullptr;
    CartResultsModel* m_model = nullptr;
    CartSearch* m_search = nullptr;
    QString m_settings;
    int m_wantedCart = 0;  // selected again when a search lists it
    QPointer<StationChanges> m_changes;
    // Carts changed while a search ran: rows it lists later may have been read before the
    // change, so they are read again when it ends.
    QSet<int> m_changedDuringSearch;
};
