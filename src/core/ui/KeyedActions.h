#pragma once

#include <QString>

#include <functional>

class QAction;
class QToolBar;

// A toolbar button known by its key: the key is the action's object name (how a window's
// command() and the window tests find it), and pressing it runs 'command' with that key.
QAction* AddKeyedAction(QToolBar& bar, const QString& key, const QString& text, const QString& icon,
                        const QString& tip, const std::function<void(const QString&)>& command);
