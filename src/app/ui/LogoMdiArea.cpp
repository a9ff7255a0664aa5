/*
 * Draws the workspace: the plain background, with a logo of level-meter bars and the program's
 * name painted over the child-window area when shown. programIcon reuses paintBars on a small
 * rounded square.
 */
#include "app/ui/LogoMdiArea.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QPixmap>

namespace {
const QColor kWorkspaceColour(0x5B, 0x67, 0x78);
}

LogoMdiArea::LogoMdiArea(QWidget* parent) : QMdiArea(parent)
{
    setBackground(kWorkspaceColour);
}

QIcon LogoMdiArea::programIcon()
{
    QIcon icon;
    // Drawing three sizes lets each place pick the closest one. At 32 px the corner radius is
    // about 5.3 and the margin is 4, leaving a 24 px square for the bars.
    for (const int size : {16, 32, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kWorkspaceColour);
        painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        const double margin = size / 8.0;
        paintBars(painter, QRectF(margin, margin, size - 2 * margin, size - 2 * margin), 255);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void LogoMdiArea::paintBars(QPainter& painter, const QRectF& box, int alpha)
{
    painter.setPen(Qt::NoPen);
    const double levels[] = {0.35, 0.6, 0.85, 1.0, 0.7, 0.9, 0.55, 0.8, 0.45, 0.65, 0.3};
    const int bars = int(std::size(levels));
    // The 11 levels split the width into steps. Each bar takes the middle 60% of its step, so bars
    // in neighbouring steps are separated by 40% of a step. Each bar's height is its level times
    // the box's height.
    const double step = box.width() / bars;
    for (int i = 0; i < bars; ++i) {
        const double h = levels[i] * box.height();
        const QRectF bar(box.left() + i * step + step * 0.2, box.bottom() - h, step * 0.6, h);
        QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
        fill.setColorAt(0, QColor(0xF2, 0xC9, 0x4C, alpha));
        fill.setColorAt(1, QColor(0x8F, 0xD1, 0x9E, alpha));
        painter.setBrush(fill);
        painter.drawRoundedRect(bar, step * 0.15, step * 0.15);
    }
}

void LogoMdiArea::setLogoShown(bool shown)
{
    m_logoShown = shown;
    // The viewport is where the logo is painted, so it is the widget that must be updated.
    viewport()->update();
}

void LogoMdiArea::paintEvent(QPaintEvent* event)
{
    // The base class paints the background first, so the logo lands on top of it.
    QMdiArea::paintEvent(event);
    if (!m_logoShown)
        return;
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    paintLogo(painter, viewport()->rect());
}

void LogoMdiArea::paintLogo(QPainter& painter, const QRect& area) const
{
    // A level meter's bars over the program's name, drawn at a size that suits the area.
    const int width = std::clamp(area.width() / 3, 180, 420);
    const int barsHeight = width / 4;
    const QRect box(area.center().x() - width / 2, area.center().y() - barsHeight, width, barsHeight * 2);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBars(painter, QRectF(box.left(), box.top(), width, barsHeight), 170);

    // The name is as wide as the bars, whatever the font's proportions.
    const QString name = QStringLiteral("Havrel Manager");
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(100);
    // The name is measured at 100 px and scaled. If it is 700 px wide at 100 px and the bars are
    // 300 wide, the scale is about 0.43 and the font becomes 42 px, with 12 px as the floor.
    const double scale = double(width) / QFontMetrics(font).horizontalAdvance(name);
    font.setPixelSize(std::max(12, int(100 * scale)));
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 150));
    const QRect nameBox(area.left(), box.top() + barsHeight + width / 40, area.width(), barsHeight);
    painter.drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop, name);
}
