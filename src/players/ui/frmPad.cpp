/*
 * Shows a user's pad order as a grid of checkable cart buttons and edits it through three tool
 * buttons. Every edit goes through changed(), which saves the order under m_login and rebuilds the
 * buttons; the rebuild puts m_current back in range through setCurrentIndex(), which checks one
 * button and enables Remove only while a button is current. Choosing a cart is asynchronous:
 * askForCart() disables the pad, and the Context's answer comes back to takeAnswer().
 */
#include "players/ui/frmPad.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

frmPad::frmPad(Context context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("frmPad"));
    setWindowTitle(QStringLiteral("Pad"));
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    const auto tool = [this, tools](const QString& name, const QString& text) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tools->addWidget(button);
        return button;
    };
    cmdBrowse = tool(QStringLiteral("cmdBrowse"), QStringLiteral("&Choose Cart..."));
    cmdRemove = tool(QStringLiteral("cmdRemove"), QStringLiteral("&Remove"));
    cmdClear = tool(QStringLiteral("cmdClear"), QStringLiteral("C&lear Pad"));
    tools->addStretch();
    layout->addLayout(tools);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    m_buttonArea = new QWidget(scroll);
    m_grid = new QGridLayout(m_buttonArea);
    m_grid->setAlignment(Qt::AlignTop);
    scroll->setWidget(m_buttonArea);
    layout->addWidget(scroll);

    connect(cmdBrowse, &QToolButton::clicked, this, &frmPad::askForCart);
    // Remove is enabled only while a button is current. With three carts and index 2 removed,
    // min(2, 1) makes index 1 current; removing the only cart gives -1.
    connect(cmdRemove, &QToolButton::clicked, this, [this] {
        m_order.remove(m_current);
        m_current = std::min(m_current, int(m_order.carts().size()) - 1);
        changed();
    });
    connect(cmdClear, &QToolButton::clicked, this, [this] {
        m_order.clear();
        m_current = -1;
        changed();
    });
    rebuildButtons();
}

void frmPad::setUser(const QString& loginName)
{
    m_login = loginName;
    // A loaded order goes straight to rebuildButtons, not changed(), so it is not written back.
    m_order = PadOrder::load(loginName);
    m_current = m_order.carts().isEmpty() ? -1 : 0;
    rebuildButtons();
}

void frmPad::append(const QList<int>& carts)
{
    m_order.append(carts);
    changed();
}

void frmPad::replace(const QList<int>& carts)
{
    m_order.replace(carts);
    m_current = m_order.carts().isEmpty() ? -1 : 0;
    changed();
}

void frmPad::refresh() { rebuildButtons(); }

void frmPad::setCurrentIndex(int index)
{
    // Any index outside 0..size-1 means no current button.
    m_current = index >= 0 && index < m_order.carts().size() ? index : -1;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == m_current);
    cmdRemove->setEnabled(m_current >= 0);
}

void frmPad::askForCart()
{
    // A second request while one is pending, or a Context without a browser, is ignored.
    if (m_waiting || !m_context.askForCart)
        return;
    m_waiting = true;
    setEnabled(false);
    const int cart = m_current >= 0 ? m_order.carts().at(m_current) : 0;
    // The guarded pointer drops an answer that arrives after the pad is deleted.
    QPointer<frmPad> self(this);
    m_context.askForCart(cart, [self](int chosen) {
        if (self)
            self->takeAnswer(chosen);
    });
}

void frmPad::takeAnswer(int cart)
{
    m_waiting = false;
    setEnabled(true);
    raise();
    activateWindow();
    // Zero or below means nothing was chosen; the pad is only given back to the user.
    if (cart <= 0)
        return;
    // Without a current button the chosen cart becomes a new last button and is made current.
    if (m_current < 0) {
        m_order.append({cart});
        m_current = int(m_order.carts().size()) - 1;
    } else {
        m_order.setCart(m_current, cart);
    }
    changed();
}

void frmPad::closeEvent(QCloseEvent* event)
{
    // A wait on the browser ends with the pad; its answer then finds nothing to fill.
    m_waiting = false;
    setEnabled(true);
    QWidget::closeEvent(event);
}

void frmPad::changed()
{
    m_order.save(m_login);
    rebuildButtons();
}

void frmPad::rebuildButtons()
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    const QList<int>& carts = m_order.carts();
    for (int i = 0; i < carts.size(); ++i) {
        const int cart = carts[i];
        // Without a lookUp function every button reads "(no such cart)" and plays nothing.
        const std::optional<CartRecord> record = m_context.lookUp ? m_context.lookUp(cart) : std::nullopt;
        auto* button = new QPushButton(m_buttonArea);
        button->setObjectName(QStringLiteral("cmdCart_%1").arg(i));
        button->setCheckable(true);
        button->setMinimumSize(150, 56);
        button->setText(QString::number(cart) + u'\n' + (record ? record->Description : QStringLiteral("(no such cart)")));
        const bool playable = record.has_value();
        // i and cart are copied at build time; they stay right because every change to the order
        // rebuilds all buttons.
        connect(button, &QPushButton::clicked, this, [this, i, cart, playable] {
            setCurrentIndex(i);
            if (playable && m_context.play)
                m_context.play(cart);
        });
        // Row-major: the sixth cart (i = 5) lands at row 1, column 1.
        m_grid->addWidget(button, i / kColumns, i % kColumns);
        m_buttons << button;
    }
    // Keeps the current index valid after the order shrank; on an empty order min(-1, -1) leaves
    // none current.
    setCurrentIndex(std::min(m_current, int(carts.size()) - 1));
}
