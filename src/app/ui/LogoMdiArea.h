#pragma once

#include <QIcon>
#include <QMdiArea>

class QRectF;

// The main window's workspace: the child windows over a plain background that shows the
// program's logo centred on it, repainted whenever the area is resized or uncovered.
class LogoMdiArea : public QMdiArea {
    Q_OBJECT
public:
    explicit LogoMdiArea(QWidget* parent = nullptr);

    void setLogoShown(bool shown);
    bool logoShown() const { return m_logoShown; }

    // The logo's level bars on the workspace's colour: the icon of every window of the program.
    static QIcon programIcon();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintLogo(QPainter& painter, const QRect& area) const;
    // The logo's bars, standing on the bottom of 'box'.
    static void paintBars(QPainter& painter, const QRectF& box, int alpha);

    bool m_logoShown = true;
};
