#pragma once

#include <QMdiArea>

// The main window's workspace: the child windows over a plain background that shows the
// program's logo centred on it, repainted whenever the area is resized or uncovered.
class LogoMdiArea : public QMdiArea {
    Q_OBJECT
public:
    explicit LogoMdiArea(QWidget* parent = nullptr);

    void setLogoShown(bool shown);
    bool logoShown() const { return m_logoShown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintLogo(QPainter& painter, const QRect& area) const;

    bool m_logoShown = true;
};
