#include "app/ui/PlayerKeyFilter.h"

#include "app/Havrel3_Manager_FN.h"
#include "components/ui/SelectedCartSource.h"
#include "players/CartPlayers.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool isFunctionKey(int key) { return key >= Qt::Key_F1 && key <= Qt::Key_F35; }

// Where the user types: a key there is his text, not a command.
bool isTextBox(const QWidget& widget)
{
    if (qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QTextEdit*>(&widget) ||
        qobject_cast<const QPlainTextEdit*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(&widget);
    return combo && combo->isEditable();
}

}  // namespace

PlayerKeyFilter::PlayerKeyFilter(HavrelComponents& components, std::function<CartPlayers*()> players, QObject* parent)
    : QObject(parent), m_components(components), m_players(std::move(players))
{
}

bool PlayerKeyFilter::offersKey(const QWidget& receiver, const QKeyEvent& key)
{
    // Ctrl, Alt and the system key make other commands; Shift is the players' own.
    constexpr Qt::KeyboardModifiers others = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key.modifiers() & others)
        return false;
    if (QApplication::activeModalWidget())
        return false;
    return isFunctionKey(key.key()) || !isTextBox(receiver);
}

QString PlayerKeyFilter::selectedCartNumber(const QWidget& receiver)
{
    for (const QWidget* w = &receiver; w; w = w->parentWidget())
        if (const auto* source = dynamic_cast<const SelectedCartSource*>(w))
            return source->selectedCartNumber();
    return {};
}

bool PlayerKeyFilter::isPropagating(const QWidget& receiver, const QKeyEvent& key) const
{
    return &key == m_lastPress && key.key() == m_lastKey && key.modifiers() == m_lastModifiers && m_lastReceiver &&
           m_lastReceiver != &receiver && receiver.isAncestorOf(m_lastReceiver);
}

bool PlayerKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease)
        m_lastPress = nullptr;
    // Keys reach a window first and then its widgets; only the widgets are asked.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (isPropagating(*receiver, *key))
        return false;
    m_lastPress = event;
    m_lastKey = key->key();
    m_lastModifiers = key->modifiers();
    m_lastReceiver = receiver;
    CartPlayers* players = m_players ? m_players() : nullptr;
    // The selected cart is fetched only for a key that is a player's.
    if (!players || !players->isPlayerKey(key->key()) || !offersKey(*receiver, *key))
        return false;
    // A key held down is taken once.
    if (key->isAutoRepeat())
        return true;
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    return Havrel3_Manager_FN::PlayerKeys(m_components, players, key->key(), shift, selectedCartNumber(*receiver)) == 0;
}
