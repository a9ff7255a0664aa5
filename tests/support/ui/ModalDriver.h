#pragma once

#include <QString>

#include <functional>

class QWidget;

// Acts on windows that block the test's thread: runs 'action' on the next modal window
// as soon as it is shown. Fails the test when none appears in time.
void whenModalShown(std::function<void(QWidget*)> action, int timeoutMs = 5000);

// Fills a line edit and clicks a button of a window by their object names.
void setText(QWidget* window, const QString& lineEditName, const QString& text);
void click(QWidget* window, const QString& buttonName);
