#include "app/ui/WindowSizeLimiter.h"

#include "core/DiagnosticLog.h"

#include <QEvent>
#include <QWidget>

using namespace brGeneral;

WindowSizeLimiter::WindowSizeLimiter(QObject* parent) : QObject(parent)
{
    WriteDebugLine(QStringLiteral("Start WindowSizeLimiter::Initialise"), dbmNormal, brIndent);
    WriteDebugLine(QStringLiteral("Finish WindowSizeLimiter::Initialise"), dbmNormal, brOutdent);
}

WindowSizeLimiter::~WindowSizeLimiter()
{
    WriteDebugLine(QStringLiteral("Start WindowSizeLimiter::Terminate"), dbmNormal, brIndent);
    // A window that owns its limiter is being destroyed itself: nothing to give back.
    if (m_window && m_window != parent()) {
        m_window->removeEventFilter(this);
        restoreHints();
    }
    WriteDebugLine(QStringLiteral("Finish WindowSizeLimiter::Terminate"), dbmNormal, brOutdent);
}

void WindowSizeLimiter::Attach(QWidget* window)
{
    if (m_window) {
        m_window->removeEventFilter(this);
        restoreHints();
    }
    m_window = window;
    if (!m_window)
        return;
    m_window->installEventFilter(this);
    applyHints();
}

void WindowSizeLimiter::setActive(bool on)
{
    m_active = on;
    applyHints();
}

void WindowSizeLimiter::setMinWidth(int twips)
{
    m_minWidth = twips;
    applyHints();
}

void WindowSizeLimiter::setMaxWidth(int twips)
{
    m_maxWidth = twips;
    applyHints();
}

void WindowSizeLimiter::setMinHeight(int twips)
{
    m_minHeight = twips;
    applyHints();
}

void WindowSizeLimiter::setMaxHeight(int twips)
{
    m_maxHeight = twips;
    applyHints();
}

QSize WindowSizeLimiter::limited(const QSize& pixels) const
{
    int width = pixels.width();
    int height = pixels.height();
    // Minimum first and maximum last, so crossed limits settle on the maximum.
    if (m_minWidth != kNoLimit && width < twipsToPixels(m_minWidth))
        width = twipsToPixels(m_minWidth);
    if (m_maxWidth != kNoLimit && width > twipsToPixels(m_maxWidth))
        width = twipsToPixels(m_maxWidth);
    if (m_minHeight != kNoLimit && height < twipsToPixels(m_minHeight))
        height = twipsToPixels(m_minHeight);
    if (m_maxHeight != kNoLimit && height > twipsToPixels(m_maxHeight))
        height = twipsToPixels(m_maxHeight);
    return {qMax(width, 0), qMax(height, 0)};
}

bool WindowSizeLimiter::limitsApply() const
{
    // A maximised (or full-screen) window takes the screen's size, whatever the limits.
    return m_active && m_window && !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

void WindowSizeLimiter::applyHints()
{
    if (!m_window)
        return;
    if (!limitsApply()) {
        restoreHints();
        return;
    }
    if (!m_hintsApplied) {
        m_ownMinimum = m_window->minimumSize();
        m_ownMaximum = m_window->maximumSize();
        m_hintsApplied = true;
    }
    // The window system keeps a drag within these, as the size-limits answer would.
    // The limits are for the outer size; the window system's hints are for the inside, so
    // the frame (known once the window is shown) comes off.
    const QSize frame = m_window->isWindow() ? (m_window->frameGeometry().size() - m_window->size()) : QSize();
    const auto inside = [](int twips, int frameSide) {
        return qBound(0, twipsToPixels(twips) - qMax(frameSide, 0), QWIDGETSIZE_MAX);
    };
    const QSize minimum(m_minWidth == kNoLimit ? 0 : inside(m_minWidth, frame.width()),
                        m_minHeight == kNoLimit ? 0 : inside(m_minHeight, frame.height()));
    const QSize maximum(m_maxWidth == kNoLimit ? QWIDGETSIZE_MAX : inside(m_maxWidth, frame.width()),
                        m_maxHeight == kNoLimit ? QWIDGETSIZE_MAX : inside(m_maxHeight, frame.height()));
    m_window->setMinimumSize(minimum.boundedTo(maximum));
    m_window->setMaximumSize(maximum);
}

void WindowSizeLimiter::restoreHints()
{
    if (!m_hintsApplied || !m_window)
        return;
    m_hintsApplied = false;
    m_window->setMinimumSize(m_ownMinimum);
    m_window->setMaximumSize(m_ownMaximum);
}

bool WindowSizeLimiter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched == m_window && m_active)
        applyHints();  // the frame is known now
    if (event->type() == QEvent::WindowStateChange && watched == m_window && m_active)
        applyHints();  // off while maximised, back when restored
    if (event->type() == QEvent::Resize && watched == m_window && limitsApply() && m_correctAfterSize && !m_correcting) {
        QWidget* w = m_window.data();
        if (!(w->windowState() & Qt::WindowMinimized)) {
            const QSize outer = w->isWindow() ? w->frameGeometry().size() : w->size();
            const QSize frame = outer - w->size();
            const QSize corrected = limited(outer);
            if (corrected != outer) {
                // Kept where it is; only the size goes back within the limits.
                m_correcting = true;
                w->resize(corrected - frame);
                m_correcting = false;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
