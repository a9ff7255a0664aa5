#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>
#include <QWindow>

// Both start-up programs end the same way, so that the comparison measures only what
// happens before the window is up: once the shown window is exposed, a quit is posted
// to the event loop. On a platform that exposes a window as soon as it is shown (the
// offscreen one), the quit is posted before the event loop runs, so nothing queued
// behind it (such as the manager's log-on timer) adds to the time.
namespace bench {

inline void postQuit()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

class QuitOnExpose final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            const auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                watched->removeEventFilter(this);
                postQuit();
            }
        }
        return false;
    }
};

// Call after window.show().
inline void quitWhenShown(QWidget& window)
{
    QWindow* handle = window.windowHandle();
    if (!handle || handle->isExposed()) {
        postQuit();
        return;
    }
    handle->installEventFilter(new QuitOnExpose(handle));
}

}  // namespace bench
