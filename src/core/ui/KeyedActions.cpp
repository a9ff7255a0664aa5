/*
 * Adds one toolbar action named by its key; the lambda holds copies of the callback and key and,
 * on each trigger, hands the key to the callback.
 */
#include "core/ui/KeyedActions.h"

#include <QAction>
#include <QIcon>
#include <QToolBar>

QAction* AddKeyedAction(QToolBar& bar, const QString& key, const QString& text, const QString& icon,
                        const QString& tip, const std::function<void(const QString&)>& command)
{
    QAction* action = bar.addAction(QIcon::fromTheme(icon), text);
    action->setObjectName(key);
    if (!tip.isEmpty())
        action->setToolTip(tip);
    QObject::connect(action, &QAction::triggered, &bar, [command, key] { command(key); });
    return action;
}
