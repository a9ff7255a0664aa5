/*
 * Shows three card boxes, each with a status label and a grid of lamps, plus a row that fires an
 * action on one line. While the window is shown, a timer calls refresh() every RefreshMs.
 * refresh() rebuilds a card's lamps when the card's line count differs from the table's, rewrites
 * the card's status and restyles only the lamps whose lit state changed. Lamps are found by the
 * object name lamp<line>, which is also how lampLit() reads them back.
 */
#include "components/hardware/ui/frmHardwareMonitor.h"

#include "components/hardware/Hardware3_FN.h"

#include "core/Prompter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

using namespace Hardware3_FN;

constexpr int kLampsPerRow = 10;
constexpr int kLampSize = 18;

QString lampName(int line) { return QStringLiteral("lamp%1").arg(line); }

QString lampStyle(bool lit)
{
    // The radius is half the lamp's size, so each lamp is drawn as a circle.
    return QStringLiteral("border: 1px solid #404040; border-radius: %1px; background: %2;")
        .arg(kLampSize / 2)
        .arg(lit ? QStringLiteral("#ffcc00") : QStringLiteral("#4a4a4a"));
}

}  // namespace

frmHardwareMonitor::frmHardwareMonitor(LineTable& table, QWidget* parent) : QWidget(parent), m_table(table)
{
    setObjectName(QStringLiteral("frmHardwareMonitor"));
    setWindowTitle(QStringLiteral("I/O Lines"));
    auto* layout = new QVBoxLayout(this);
    for (int card = 1; card <= CardCount; ++card) {
        auto* box = new QGroupBox(QStringLiteral("Card %1").arg(card));
        auto* boxLayout = new QVBoxLayout(box);
        CardView& view = m_cards[std::size_t(card - 1)];
        view.status = new QLabel;
        view.status->setObjectName(QStringLiteral("lblCard%1Status").arg(card));
        view.lamps = new QWidget;
        // The grid layout is installed on the lamps widget, and layOutLamps() later reaches it
        // through layout().
        new QGridLayout(view.lamps);
        boxLayout->addWidget(view.status);
        boxLayout->addWidget(view.lamps);
        layout->addWidget(box);
    }
    layout->addStretch();
    layout->addLayout(makeFireRow());
    m_timer.setInterval(RefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &frmHardwareMonitor::refresh);
    // This first refresh builds the lamps; the timer itself starts only in showEvent.
    refresh();
}

QHBoxLayout* frmHardwareMonitor::makeFireRow()
{
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("&Line:"));
    txtLine = new QSpinBox;
    txtLine->setObjectName(QStringLiteral("txtLine"));
    // The range keeps every value a valid line, so fireLine() can use addressOf() without checking
    // its answer.
    txtLine->setRange(1, MaxLine);
    caption->setBuddy(txtLine);
    cboAction = new QComboBox;
    cboAction->setObjectName(QStringLiteral("cboAction"));
    for (const LineAction action : {LineAction::Clear, LineAction::Set, LineAction::Flash, LineAction::Pulse})
        cboAction->addItem(actionName(action), int(action));
    cboAction->setCurrentIndex(int(LineAction::Pulse));
    cmdFire = new QPushButton(QStringLiteral("&Fire"));
    cmdFire->setObjectName(QStringLiteral("cmdFire"));
    cmdFire->setToolTip(QStringLiteral("Apply the action to the line, as a cart's cue would"));
    connect(cmdFire, &QPushButton::clicked, this, &frmHardwareMonitor::fireLine);
    row->addWidget(caption);
    row->addWidget(txtLine);
    row->addWidget(cboAction);
    row->addWidget(cmdFire);
    row->addStretch();
    return row;
}

bool frmHardwareMonitor::fireLine()
{
    const int line = txtLine->value();
    const int card = addressOf(line)->card;
    if (!m_table.isPresent(card)) {
        prompter().message(QStringLiteral("Line %1 is on card %2, which this workstation does not drive (see its Audio "
                                          "Settings)")
                               .arg(line)
                               .arg(card),
                           PromptButtons::Ok, PromptIcon::Exclamation);
        return false;
    }
    // The lamps are read again at once rather than at the next tick, so the change shows
    // immediately.
    m_table.setLine(line, LineAction(cboAction->currentData().toInt()));
    refresh();
    return true;
}

void frmHardwareMonitor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
    // The timer runs only while the window is shown, so a hidden monitor does not poll the table.
    m_timer.start();
}

void frmHardwareMonitor::hideEvent(QHideEvent* event)
{
    // A closed monitor reads nothing more, whatever goes before it is deleted.
    m_timer.stop();
    QWidget::hideEvent(event);
}

void frmHardwareMonitor::refresh()
{
    for (int card = 1; card <= CardCount; ++card) {
        CardView& view = m_cards[std::size_t(card - 1)];
        // view.lineCount starts at -1, so the first refresh lays out every card, even one with no
        // lines.
        if (view.lineCount != m_table.lineCount(card))
            layOutLamps(card);
        showCardStatus(card);
        for (int position = 1; position <= view.lineCount; ++position) {
            const int line = lineAt(card, position);
            if (auto* lamp = view.lamps->findChild<QLabel*>(lampName(line))) {
                const bool lit = m_table.outputLevel(line);
                // A lamp that has never had the "lit" property set is styled on its first pass.
                // After that, only a change of state touches the style sheet.
                if (lamp->property("lit").toBool() != lit || !lamp->property("lit").isValid()) {
                    lamp->setProperty("lit", lit);
                    lamp->setStyleSheet(lampStyle(lit));
                }
            }
        }
    }
}

void frmHardwareMonitor::layOutLamps(int card)
{
    CardView& view = m_cards[std::size_t(card - 1)];
    // Deletes the old lamps and numbers. Only direct children are taken, and deleting a widget
    // also takes it out of its layout.
    qDeleteAll(view.lamps->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    auto* grid = static_cast<QGridLayout*>(view.lamps->layout());
    view.lineCount = m_table.lineCount(card);
    for (int position = 1; position <= view.lineCount; ++position) {
        const int line = lineAt(card, position);
        auto* lamp = new QLabel(view.lamps);
        lamp->setObjectName(lampName(line));
        lamp->setFixedSize(kLampSize, kLampSize);
        lamp->setToolTip(m_table.lineName(line));
        auto* number = new QLabel(QString::number(line), view.lamps);
        number->setAlignment(Qt::AlignCenter);
        number->setToolTip(m_table.lineName(line));
        // Each ten positions use two grid rows, lamp above number. Position 13 goes to row (12 /
        // 10) * 2 = 2, column 12 % 10 = 2, and its number goes to row 3.
        const int row = (position - 1) / kLampsPerRow * 2;
        const int column = (position - 1) % kLampsPerRow;
        grid->addWidget(lamp, row, column, Qt::AlignCenter);
        grid->addWidget(number, row + 1, column, Qt::AlignCenter);
    }
    // A card with no wired lines hides its empty lamp grid.
    view.lamps->setVisible(view.lineCount > 0);
}

void frmHardwareMonitor::showCardStatus(int card)
{
    QLabel* status = m_cards[std::size_t(card - 1)].status;
    QString text;
    QString colour;
    // An absent card is reported before a failing one, and a failing one before its driver. The
    // text and colour are set together only when the text changes; an empty colour clears the
    // style.
    if (!m_table.isPresent(card)) {
        text = QStringLiteral("Not driven by this workstation");
        colour = QStringLiteral("gray");
    } else if (m_table.isFailing(card)) {
        text = QStringLiteral("Failing: ") + m_table.failure(card);
        colour = QStringLiteral("#c00000");
    } else {
        const HardwareDriver* driver = m_table.driver(card);
        // For example, a software driver on card 1 with 8 lines shows "Software card 1 - 8 lines".
        text = (driver ? driver->description() : QStringLiteral("No driver")) +
               QStringLiteral(" - %1 lines").arg(m_table.lineCount(card));
    }
    if (status->text() != text) {
        status->setText(text);
        status->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
    }
}

bool frmHardwareMonitor::lampLit(int line) const
{
    const std::optional<LineAddress> address = addressOf(line);
    if (!address)
        return false;
    // A line whose lamp is not laid out, such as a position beyond the card's line count, reads as
    // unlit.
    const auto* lamp = m_cards[std::size_t(address->card - 1)].lamps->findChild<QLabel*>(lampName(line));
    return lamp && lamp->property("lit").toBool();
}
