/*
 * Shows a cart search. The filters and the Search and Stop buttons start and stop a CartSearch,
 * whose rows stream into a CartResultsModel shown in a sortable tree view, with a status line
 * counting them. Changes announced by the station refresh or remove listed carts, and changes that
 * arrive mid-search are held and replayed when the search ends. A settings string round-trips the
 * criteria, the sort and the selected cart, and a cart named in settings is selected as soon as a
 * search lists it. User actions leave as signals for the host window to act on.
 */
#include "components/ui/ctlBrowser.h"

#include "components/CartResultsModel.h"
#include "components/CartSearch.h"
#include "components/StationChanges.h"
#include "components/ui/ctlBrowserFilters.h"
#include "core/SettingsString.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Keys inside the settings string, written beside the filter criteria.
const QString kSortColumn = QStringLiteral("SortColumn");
const QString kSortDescending = QStringLiteral("SortDescending");
const QString kSelectedCart = QStringLiteral("SelectedCart");

// refreshCarts compares the status line against these texts, so the wording must stay the same in
// both places.
QString foundText(int count)
{
    return count == 1 ? QStringLiteral("1 cart found") : QString::number(count) + QStringLiteral(" carts found");
}

QString stoppedText(int count) { return QStringLiteral("Stopped: ") + QString::number(count) + QStringLiteral(" carts listed"); }

}  // namespace

// The model and the search are children of the widget, so both are destroyed with it.
ctlBrowser::ctlBrowser(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ctlBrowser"));
    m_model = new CartResultsModel(this);
    m_search = new CartSearch(this);

    filters = new ctlBrowserFilters(this);
    cmdSearch = new QPushButton(QStringLiteral("&Search"));
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    cmdSearch->setDefault(true);
    cmdStop = new QPushButton(QStringLiteral("S&top"));
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    cmdStop->setEnabled(false);
    // Kept as members so that setCompact can flip both directions later.
    m_top = new QBoxLayout(QBoxLayout::LeftToRight);
    m_top->addWidget(filters, 1);
    m_buttons = new QBoxLayout(QBoxLayout::TopToBottom);
    m_buttons->addWidget(cmdSearch);
    m_buttons->addWidget(cmdStop);
    m_buttons->addStretch();
    m_top->addLayout(m_buttons);
    auto* top = m_top;

    lstCarts = new QTreeView;
    lstCarts->setObjectName(QStringLiteral("lstCarts"));
    lstCarts->setModel(m_model);
    lstCarts->setRootIsDecorated(false);
    lstCarts->setUniformRowHeights(true);
    lstCarts->setAllColumnsShowFocus(true);
    lstCarts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstCarts->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstCarts->setDragEnabled(true);
    lstCarts->setDragDropMode(QAbstractItemView::DragOnly);
    lstCarts->setSortingEnabled(true);
    // Cart ascending is the default that settings() leaves unwritten.
    lstCarts->sortByColumn(CartResultsModel::CartColumn, Qt::AscendingOrder);
    lstCarts->setContextMenuPolicy(Qt::CustomContextMenu);
    lstCarts->header()->setSectionsMovable(true);
    lstCarts->setColumnWidth(CartResultsModel::CartColumn, 80);
    lstCarts->setColumnWidth(CartResultsModel::DescriptionColumn, 220);
    for (int column : {CartResultsModel::LengthColumn, CartResultsModel::IntroColumn, CartResultsModel::ExtroColumn})
        lstCarts->setColumnWidth(column, 70);

    lblStatus = new QLabel;
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(lstCarts, 1);
    layout->addWidget(lblStatus);

    connect(cmdSearch, &QPushButton::clicked, this, &ctlBrowser::search);
    connect(cmdStop, &QPushButton::clicked, this, &ctlBrowser::stop);
    connect(filters, &ctlBrowserFilters::searchRequested, this, &ctlBrowser::search);
    // A double-click on a row with no cart (cartAt gives 0) opens nothing.
    connect(lstCarts, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const int cart = m_model->cartAt(index.row()))
            Q_EMIT openCart(cart);
    });
    connect(lstCarts, &QWidget::customContextMenuRequested, this, &ctlBrowser::showMenu);
    connect(m_search, &CartSearch::rowsFound, this, &ctlBrowser::onRows);
    connect(m_search, &CartSearch::finished, this, [this](int count) {
        onEnded(foundText(count), count);
    });
    connect(m_search, &CartSearch::stopped, this, [this](int count) {
        onEnded(stoppedText(count), count);
    });
    // A failed search keeps whatever rows had already arrived and reports their count.
    connect(m_search, &CartSearch::failed, this,
            [this](const QString&) { onEnded(QStringLiteral("The search failed"), m_model->rowCount()); });
}

// Stops a running search before the child CartSearch is destroyed with the widget.
ctlBrowser::~ctlBrowser() { m_search->stop(); }

void ctlBrowser::setCompact(bool compact)
{
    // A narrow browser puts its buttons in a row under the boxes.
    m_top->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_buttons->setDirection(compact ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    filters->setFiltersShown(!compact);
}

bool ctlBrowser::setStation(const PlayoutGeneral& general, const QString& stationDatabaseName)
{
    m_model->setStationDatabaseName(stationDatabaseName);
    followChanges(general.playout().changes());
    return m_search->setStation(general);
}

void ctlBrowser::followChanges(StationChanges& changes)
{
    // Drops the previous station's notices, so switching stations neither refreshes twice nor
    // listens to the old station.
    if (m_changes)
        disconnect(m_changes, nullptr, this, nullptr);
    m_changes = &changes;
    // An added cart is not listed: a search lists it.
    connect(&changes, &StationChanges::cartsChanged, this, &ctlBrowser::refreshCarts);
    connect(&changes, &StationChanges::cartsDeleted, this, &ctlBrowser::refreshCarts);
}

void ctlBrowser::refreshCarts(const QList<int>& carts)
{
    // Rows still to come from a running search may have been read before this change, so these
    // carts are remembered and refreshed again in onEnded.
    if (isSearching())
        m_changedDuringSearch.unite(QSet<int>(carts.cbegin(), carts.cend()));
    // Only carts already listed are reread; the others are ignored.
    QList<int> listed;
    for (const int cart : carts) {
        if (m_model->rowOf(cart) >= 0)
            listed << cart;
    }
    if (listed.isEmpty())
        return;
    QList<CartSearchRow> rows;
    // A nonzero return is a failed read, and the rows stay as they were.
    if (m_search->readRows(listed, rows) != 0)
        return;  // logged; the next change or search tries again
    m_model->updateRows(rows);
    // Carts whose records came back are updated. Any listed cart that got no row back is removed
    // below.
    for (const CartSearchRow& row : std::as_const(rows))
        listed.removeOne(row.CartNumber);
    if (listed.isEmpty())
        return;
    const int before = m_model->rowCount();
    m_model->removeCarts(listed);  // their records have gone
    // The count of an ended search follows the rows that left it.
    const int after = m_model->rowCount();
    // Only an ended search's count text is recounted. With "12 carts found" and two carts removed,
    // it becomes "10 carts found", while "Searching..." or an error is left alone.
    if (lblStatus->text() == foundText(before))
        lblStatus->setText(foundText(after));
    else if (lblStatus->text() == stoppedText(before))
        lblStatus->setText(stoppedText(after));
}

QString ctlBrowser::settings() const
{
    // The criteria are written onto the stored string, and the keys below are written onto that
    // result.
    QString state = filters->criteria().toSettings(m_settings);
    const int column = m_model->sortColumn();
    const bool descending = m_model->sortOrder() == Qt::DescendingOrder;
    // Keys at their defaults are only written when the state already had them.
    if (column != CartResultsModel::CartColumn || !SettingsString::ReadSettingValue(m_settings, kSortColumn).isEmpty())
        state = SettingsString::WriteSettingValue(state, kSortColumn, QString::number(column));
    if (descending || !SettingsString::ReadSettingValue(m_settings, kSortDescending).isEmpty())
        state = SettingsString::WriteSettingValue(state, kSortDescending, descending ? QStringLiteral("1") : QStringLiteral("0"));
    // Falls back to the cart restored from settings when nothing is selected, so a browser saved
    // before its search finished keeps that cart.
    const int cart = selectedCart() ? selectedCart() : m_wantedCart;
    if (cart || !SettingsString::ReadSettingValue(m_settings, kSelectedCart).isEmpty())
        state = SettingsString::WriteSettingValue(state, kSelectedCart, cart ? QString::number(cart) : QString());
    return state;
}

void ctlBrowser::setSettings(const QString& settings)
{
    m_settings = settings;
    filters->setCriteria(CartSearchCriteria::fromSettings(settings));
    const int column = SettingsString::ReadSettingInt(settings, kSortColumn);
    const bool descending = SettingsString::ReadSettingInt(settings, kSortDescending) != 0;
    // A stored column outside the model's columns falls back to column 0.
    lstCarts->sortByColumn(column >= 0 && column < CartResultsModel::ColumnCount ? column : 0,
                           descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Remembered until a search lists it; onRows then selects it.
    m_wantedCart = SettingsString::ReadSettingInt(settings, kSelectedCart);
}

void ctlBrowser::search()
{
    // Keeps the current selection as the cart to select again when the new results arrive.
    if (const int cart = selectedCart())
        m_wantedCart = cart;
    m_changedDuringSearch.clear();
    // The running search is stopped and the list emptied before the new search starts.
    m_search->stop();
    m_model->clear();
    lblStatus->setText(QStringLiteral("Searching..."));
    // When the search cannot start, its error replaces the status and the buttons stay as they
    // were.
    if (!m_search->start(filters->criteria())) {
        lblStatus->setText(m_search->lastError());
        return;
    }
    setSearching(true);
}

void ctlBrowser::stop() { m_search->stop(); }

bool ctlBrowser::isSearching() const { return m_search->isRunning(); }

void ctlBrowser::onRows(const QList<CartSearchRow>& rows)
{
    m_model->append(rows);
    lblStatus->setText(QStringLiteral("Searching... ") + QString::number(m_model->rowCount()) + QStringLiteral(" carts"));
    // The wanted cart is selected only while the user has no selection, so a choice made during
    // the search is not overridden.
    if (m_wantedCart && !selectedCart() && m_model->rowOf(m_wantedCart) >= 0)
        selectCart(m_wantedCart);
}

void ctlBrowser::onEnded(const QString& status, int count)
{
    // The remembered changes are replayed now that the search has ended. The status is set
    // afterwards, so it replaces any recount that refreshCarts made.
    setSearching(false);
    if (!m_changedDuringSearch.isEmpty())
        refreshCarts(QList<int>(m_changedDuringSearch.cbegin(), m_changedDuringSearch.cend()));
    m_changedDuringSearch.clear();
    lblStatus->setText(status);
    Q_EMIT searchEnded(count);
}

void ctlBrowser::setSearching(bool searching)
{
    cmdStop->setEnabled(searching);
    cmdSearch->setEnabled(!searching);
}

// Prefers the current row when it is selected, and otherwise the topmost selected row; the result
// is 0 when nothing is selected.
int ctlBrowser::selectedCart() const
{
    const QModelIndex current = lstCarts->currentIndex();
    if (current.isValid() && lstCarts->selectionModel()->isRowSelected(current.row(), {}))
        return m_model->cartAt(current.row());
    const QList<int> carts = selectedCarts();
    return carts.isEmpty() ? 0 : carts.first();
}

QList<int> ctlBrowser::selectedCarts() const
{
    QList<int> rows;
    for (const QModelIndex& index : lstCarts->selectionModel()->selectedRows())
        rows << index.row();
    // selectedRows comes in selection order; sorting the rows gives top-to-bottom list order.
    std::sort(rows.begin(), rows.end());
    QList<int> carts;
    for (int row : rows)
        carts << m_model->cartAt(row);
    return carts;
}

void ctlBrowser::selectCart(int cart)
{
    const int row = m_model->rowOf(cart);
    if (row < 0)
        return;
    const QModelIndex index = m_model->index(row, 0);
    // Replaces the whole selection with this cart's row and makes that row current.
    lstCarts->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lstCarts->scrollTo(index);
    // Recorded as the wanted cart, so settings() and later searches keep it.
    m_wantedCart = cart;
}

void ctlBrowser::showMenu(const QPoint& position)
{
    const int cart = m_model->cartAt(lstCarts->indexAt(position).row());
    if (!cart)
        return;
    // A right-click outside the selection selects that cart alone, while a right-click inside it
    // keeps the selection. Send to the Pad then acts on all selected carts, and the other actions
    // use the clicked cart.
    if (!selectedCarts().contains(cart))
        selectCart(cart);
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Open in the Cart Editor"), this, [this, cart] { Q_EMIT openCart(cart); });
    menu.addAction(QStringLiteral("Send to the &Pad"), this, [this] { Q_EMIT sendToPad(selectedCarts()); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Play"), this, [this, cart] { Q_EMIT playCart(cart, Play); });
    menu.addAction(QStringLiteral("&Cue"), this, [this, cart] { Q_EMIT playCart(cart, Cue); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Import Audio files into this Cart"), this,
                   [this, cart] { Q_EMIT importIntoCart(cart, ImportFiles); });
    menu.addAction(QStringLiteral("&Rip a CD track into this Cart"), this,
                   [this, cart] { Q_EMIT importIntoCart(cart, ImportFromCD); });
    // The save entry appears only when a receiver is connected to saveSettingsRequested.
    if (isSignalConnected(QMetaMethod::fromSignal(&ctlBrowser::saveSettingsRequested))) {
        menu.addSeparator();
        menu.addAction(QStringLiteral("&Save these Settings..."), this, [this] { Q_EMIT saveSettingsRequested(); });
    }
    menu.exec(lstCarts->viewport()->mapToGlobal(position));
}

void ctlBrowser::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter opens the selected cart only when the list has focus; otherwise the key goes on to
        // the base class.
        if (lstCarts->hasFocus() && selectedCart()) {
            Q_EMIT openCart(selectedCart());
            return;
        }
        break;
    // Escape is always consumed: it stops a running search, or else asks the host to close the
    // browser.
    case Qt::Key_Escape:
        if (isSearching())
            stop();
        else
            Q_EMIT closeRequested();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}
