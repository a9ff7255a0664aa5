/*
 * Drives modal windows from a test. whenModalShown polls the event loop every 5 ms for a visible
 * active modal widget and runs the action on it, while the code that opened it stays blocked.
 * setText and click find children by object name and fail when they are missing.
 */
#include "support/ui/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

void whenModalShown(std::function<void(QWidget*)> action, int timeoutMs)
{
    // Both are on the heap because the lambda runs after this call returns; the timer is freed
    // with deleteLater because the lambda runs inside its own timeout.
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, clock, action = std::move(action), timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            // Stopped before the action runs, so a modal that the action opens is not handed to it
            // again.
            poll->stop();
            poll->deleteLater();
            delete clock;
            action(modal);
        } else if (clock->elapsed() > timeoutMs) {
            poll->stop();
            poll->deleteLater();
            delete clock;
            ADD_FAILURE() << "No modal window appeared";
        }
    });
    poll->start();
}

void setText(QWidget* window, const QString& lineEditName, const QString& text)
{
    auto* edit = window->findChild<QLineEdit*>(lineEditName);
    // ASSERT_NE returns only from this helper, and the caller's test goes on.
    ASSERT_NE(edit, nullptr) << lineEditName.toStdString();
    edit->setText(text);
}

void click(QWidget* window, const QString& buttonName)
{
    auto* button = window->findChild<QAbstractButton*>(buttonName);
    ASSERT_NE(button, nullptr) << buttonName.toStdString();
    button->click();
}
