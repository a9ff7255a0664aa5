/*
 * Builds the form for what the browser searches for and converts it to and from a
 * CartSearchCriteria. The form has a words box, two cart range boxes and a filter row that can be
 * hidden. criteria() reads every widget into a new criteria, and setCriteria() writes each field
 * back, so a saved state comes back to the same form. Enter in the words box or either cart box
 * emits searchRequested; the filter row's widgets emit nothing.
 */
#include "components/ui/ctlBrowserFilters.h"

#include "components/CartRecord.h"
#include "components/CartSearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QDoubleSpinBox>

namespace {

// Makes a cart number box whose validator is bounded by CartRecord's lowest and highest cart
// numbers; it is wide enough for eight digits plus a margin for the frame.
QLineEdit* cartBox(const char* name, const QString& placeholder)
{
    auto* box = new QLineEdit;
    box->setObjectName(QString::fromLatin1(name));
    box->setValidator(new QIntValidator(CartRecord::MinCartNumber, CartRecord::MaxCartNumber, box));
    box->setPlaceholderText(placeholder);
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("99999999")) + 24);
    return box;
}

// An empty or non-numeric box reads as 0, for example " 1200 " gives 1200 and "" gives 0;
// setCriteria shows 0 as an empty box again.
int cartOf(const QLineEdit* box)
{
    bool numeric = false;
    const int cart = box->text().trimmed().toInt(&numeric);
    return numeric ? cart : 0;
}

}  // namespace

ctlBrowserFilters::ctlBrowserFilters(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ctlBrowserFilters"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    txtSearch = new QLineEdit;
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setPlaceholderText(QStringLiteral("Words in the title, artist, composer, cart number..."));
    txtSearch->setClearButtonEnabled(true);
    txtFromCart = cartBox("txtFromCart", QStringLiteral("first"));
    txtToCart = cartBox("txtToCart", QStringLiteral("last"));
    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("Carts")));
    range->addWidget(txtFromCart);
    range->addWidget(new QLabel(QStringLiteral("to")));
    range->addWidget(txtToCart);
    range->addStretch();
    // The ampersand and the buddy let Alt+F put focus in the words box.
    auto* findLabel = new QLabel(QStringLiteral("&Find:"));
    findLabel->setBuddy(txtSearch);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(txtSearch, 0, 1);
    grid->addLayout(range, 1, 1);

    fraFilters = new QWidget;
    fraFilters->setObjectName(QStringLiteral("fraFilters"));
    auto* filters = new QHBoxLayout(fraFilters);
    filters->setContentsMargins(0, 0, 0, 0);
    cmbAudioFormat = new QComboBox;
    cmbAudioFormat->setObjectName(QStringLiteral("cmbAudioFormat"));
    // Each item's data is the criteria's audio format mode: criteria() reads it with currentData
    // and setCriteria finds it with findData.
    cmbAudioFormat->addItem(QStringLiteral("All carts"), CartSearchCriteria::AllFormats);
    cmbAudioFormat->addItem(QStringLiteral("Carts that are not compressed"), CartSearchCriteria::NotCompressed);
    chkLengthErrors = new QCheckBox(QStringLiteral("With the wrong &length"));
    chkLengthErrors->setObjectName(QStringLiteral("chkLengthErrors"));
    chkLongExtros = new QCheckBox(QStringLiteral("With an &Extro longer than"));
    chkLongExtros->setObjectName(QStringLiteral("chkLongExtros"));
    txtExtroSeconds = new QDoubleSpinBox;
    txtExtroSeconds->setObjectName(QStringLiteral("txtExtroSeconds"));
    txtExtroSeconds->setDecimals(1);
    // The lower bound keeps a checked box's threshold above 0, since criteria() uses 0 to mean
    // that the Extro filter is off.
    txtExtroSeconds->setRange(0.1, 3600);
    txtExtroSeconds->setValue(20);
    txtExtroSeconds->setSuffix(QStringLiteral(" s"));
    // Disabled until the box is checked; the toggled connection below keeps the two in step.
    txtExtroSeconds->setEnabled(false);
    connect(chkLongExtros, &QCheckBox::toggled, txtExtroSeconds, &QWidget::setEnabled);
    filters->addWidget(cmbAudioFormat);
    filters->addWidget(chkLengthErrors);
    filters->addWidget(chkLongExtros);
    filters->addWidget(txtExtroSeconds);
    filters->addStretch();
    grid->addWidget(fraFilters, 2, 1);
    // Only the boxes' column stretches, so the labels keep their width.
    grid->setColumnStretch(1, 1);

    for (QLineEdit* box : {txtSearch, txtFromCart, txtToCart})
        connect(box, &QLineEdit::returnPressed, this, &ctlBrowserFilters::searchRequested);
}

CartSearchCriteria ctlBrowserFilters::criteria() const
{
    CartSearchCriteria c;
    c.setText(txtSearch->text());
    c.fromCart = cartOf(txtFromCart);
    c.toCart = cartOf(txtToCart);
    c.audioFormatMode = cmbAudioFormat->currentData().toInt();
    c.lengthErrors = chkLengthErrors->isChecked();
    // When the box is unchecked, the threshold is left in the spin box but sent as 0.0.
    c.longExtroSeconds = chkLongExtros->isChecked() ? txtExtroSeconds->value() : 0.0;
    return c;
}

void ctlBrowserFilters::setCriteria(const CartSearchCriteria& c)
{
    txtSearch->setText(c.text());
    txtFromCart->setText(c.fromCart > 0 ? QString::number(c.fromCart) : QString());
    txtToCart->setText(c.toCart > 0 ? QString::number(c.toCart) : QString());
    // findData gives -1 for a mode not in the list; that falls back to index 0, "All carts".
    cmbAudioFormat->setCurrentIndex(std::max(0, cmbAudioFormat->findData(c.audioFormatMode)));
    chkLengthErrors->setChecked(c.lengthErrors);
    // Checking the box also enables the spin box through the toggled connection.
    chkLongExtros->setChecked(c.longExtroSeconds > 0);
    // A threshold is written only when positive, so turning the filter off keeps the last
    // threshold for the next time. setValue clamps it to 0.1–3600 and rounds it to one decimal,
    // for example 5000 becomes 3600.
    if (c.longExtroSeconds > 0)
        txtExtroSeconds->setValue(c.longExtroSeconds);
}

// This only changes visibility: criteria() still reads the hidden widgets, so their filters still
// apply.
void ctlBrowserFilters::setFiltersShown(bool shown) { fraFilters->setVisible(shown); }
