#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;

// Keeps a window's outer size between a minimum and a maximum while the user resizes it.
// Sizes are in twips (15 to a pixel); -1 leaves that side free. While active the limits
// are given to the window system, so a drag stops at them; with CorrectAfterSize on, a
// normal-state size that got past them anyway (a window manager that ignores the hints,
// limits changed afterwards) is put back within them after the resize. A maximised window
// is left alone: the limits come off while it is maximised and back when it is restored.
class WindowSizeLimiter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(bool CorrectAfterSize READ CorrectAfterSize WRITE setCorrectAfterSize)
    Q_PROPERTY(int MinWidth READ MinWidth WRITE setMinWidth)
    Q_PROPERTY(int MaxWidth READ MaxWidth WRITE setMaxWidth)
    Q_PROPERTY(int MinHeight READ MinHeight WRITE setMinHeight)
    Q_PROPERTY(int MaxHeight READ MaxHeight WRITE setMaxHeight)
public:
    static constexpr int kTwipsPerPixel = 15;
    static constexpr int kNoLimit = -1;

    explicit WindowSizeLimiter(QObject* parent = nullptr);
    ~WindowSizeLimiter() override;

    // Watches this window's resizes (one window at a time; a new one replaces the old,
    // whose own size limits are given back).
    void Attach(QWidget* window);
    QWidget* window() const { return m_window.data(); }

    bool Active() const { return m_active; }
    void setActive(bool on);
    bool CorrectAfterSize() const { return m_correctAfterSize; }
    void setCorrectAfterSize(bool on) { m_correctAfterSize = on; }
    int MinWidth() const { return m_minWidth; }
    void setMinWidth(int twips);
    int MaxWidth() const { return m_maxWidth; }
    void setMaxWidth(int twips);
    int MinHeight() const { return m_minHeight; }
    void setMinHeight(int twips);
    int MaxHeight() const { return m_maxHeight; }
    void setMaxHeight(int twips);

    // A size in pixels brought within the limits that are set.
    QSize limited(const QSize& pixels) const;

    static int twipsToPixels(int twips) { return twips / kTwipsPerPixel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool limitsApply() const;
    void applyHints();
    void restoreHints();

    QPointer<QWidget> m_window;
    QSize m_ownMinimum;
    QSize m_ownMaximum;
    bool m_hintsApplied = false;
    bool m_correcting = false;
    bool m_active = false;
    bool m_correctAfterSize = false;
    int m_minWidth = 0;
    int m_maxWidth = 32000;
    int m_minHeight = 0;
    int m_maxHeight = 32000;
};
