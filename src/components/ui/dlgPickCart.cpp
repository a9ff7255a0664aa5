/*
 * Provides a modal picker built from a compact ctlBrowser, a question label and OK/Cancel buttons.
 * OK stays disabled until the list selects a cart above 0. Both OK and opening a cart go through
 * pickCart, which stores the cart, stops the search and accepts. pick() runs the dialog and
 * returns the stored cart.
 */
#include "components/ui/dlgPickCart.h"

#include "components/PlayoutGeneral.h"
#include "components/ui/ctlBrowser.h"

#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

dlgPickCart::dlgPickCart(const QString& title, const QString& question, const PlayoutGeneral* general,
                         const QString& stationDatabaseName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgPickCart"));
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lblQuestion = new QLabel(question, this);
    lblQuestion->setObjectName(QStringLiteral("lblQuestion"));
    browser = new ctlBrowser(this);
    browser->setCompact(true);
    if (general)
        browser->setStation(*general, stationDatabaseName);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    layout->addWidget(lblQuestion);
    layout->addWidget(browser, 1);
    layout->addWidget(buttons);
    resize(720, 480);

    connect(buttons, &QDialogButtonBox::accepted, this, &dlgPickCart::pickSelected);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Opening a cart in the list (double click, Enter) picks it.
    connect(browser, &ctlBrowser::openCart, this, &dlgPickCart::pickCart);
    // Runs on every selection change, so OK follows the selection, including when it is cleared.
    connect(browser->lstCarts->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { buttons->button(QDialogButtonBox::Ok)->setEnabled(browser->selectedCart() > 0); });
    // The list fills as soon as the picker shows.
    QTimer::singleShot(0, browser, &ctlBrowser::search);
}

std::optional<int> dlgPickCart::pick(const QString& title, const QString& question, const PlayoutGeneral* general,
                                     const QString& stationDatabaseName, QWidget* parent)
{
    dlgPickCart dialog(title, question, general, stationDatabaseName, parent);
    // A cancel and an accepted dialog with no positive cart both give no value.
    if (dialog.exec() != QDialog::Accepted || dialog.pickedCart() <= 0)
        return std::nullopt;
    return dialog.pickedCart();
}

// If selectedCart() is not positive, pickCart returns and the dialog stays open.
void dlgPickCart::pickSelected() { pickCart(browser->selectedCart()); }

void dlgPickCart::pickCart(int cart)
{
    if (cart <= 0)
        return;
    m_picked = cart;
    // Stops the search before closing, so nothing keeps running after the dialog is done.
    browser->stop();
    accept();
}
