/*
 * Paints the tree-view icons with QPainter from vector shapes in a 16-by-16 unit box, chosen by a
 * text key, and hands them out as QIcons. icon() renders each key at 16, 24 and 32 pixels and
 * prefers a desktop theme icon for the few keys that have one. It caches the result per key for
 * the life of the process. draw() composes the small shape helpers, with later shapes painting
 * over earlier ones, and gives a plain page to any key it does not list.
 */
#include "core/ui/TreeImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace TreeImages {
namespace {

// All drawing is in a 16 x 16 box; the pixmaps scale it.
const QColor kFolder(0xE8, 0xB9, 0x4A);
const QColor kFolderDark(0xB0, 0x84, 0x24);
const QColor kInk(0x33, 0x3B, 0x48);
const QColor kPaper(0xFA, 0xFA, 0xF6);
const QColor kAccent(0x2F, 0x7B, 0xD6);
const QColor kGreen(0x3C, 0x9A, 0x4A);
const QColor kRed(0xC8, 0x3C, 0x32);

// Half-unit coordinates put the thin outlines on pixel centres at 16 pixels. The back panel with
// its tab is drawn first in a darker shade. The front panel then covers it: a rectangle when
// closed, or a slanted quadrilateral shifted right when open.
void folder(QPainter& p, bool open)
{
    p.setPen(QPen(kFolderDark, 0.8));
    p.setBrush(kFolder.darker(110));
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(kFolder);
    if (open) {
        QPolygonF front;
        front << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
        p.drawPolygon(front);
    } else {
        p.drawRect(QRectF(1.5, 6.5, 13, 7));
    }
}

void document(QPainter& p, bool lines)
{
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(kPaper);
    QPolygonF page;
    page << QPointF(3.5, 1.5) << QPointF(10, 1.5) << QPointF(12.5, 4) << QPointF(12.5, 14.5) << QPointF(3.5, 14.5);
    p.drawPolygon(page);
    if (lines) {
        p.setPen(QPen(kAccent, 1));
        // Rules fall at y 5.5, 7.7, 9.9 and 12.1, four lines in all, since the next one at 14.3 is
        // past the limit of 13.
        for (double y = 5.5; y < 13; y += 2.2)
            p.drawLine(QPointF(5, y), QPointF(11, y));
    }
}

void lock(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the ellipse as
    // the shackle; its ends meet the top of the body drawn next.
    p.drawArc(QRectF(9.5, 7, 4, 5), 0, 180 * 16);
    p.setBrush(QColor(0xD8, 0xD8, 0xD8));
    p.drawRect(QRectF(9, 9.5, 5, 4.5));
}

void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour)
{
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    // d is the unit direction; dividing by at least 1 keeps a zero-length arrow from dividing by
    // zero. n is d turned a quarter turn, so the two head strokes go back 2.5 along the shaft and
    // 2.2 to either side.
    const QPointF d = (to - from) / std::max(1.0, std::hypot(to.x() - from.x(), to.y() - from.y()));
    const QPointF n(-d.y(), d.x());
    p.drawLine(to, to - d * 2.5 + n * 2.2);
    p.drawLine(to, to - d * 2.5 - n * 2.2);
}

void clock(QPainter& p, const QRectF& face)
{
    p.setPen(QPen(kInk, 0.9));
    p.setBrush(kPaper);
    p.drawEllipse(face);
    const QPointF c = face.center();
    p.setPen(QPen(kInk, 1.1, Qt::SolidLine, Qt::RoundCap));
    // Hands run from the centre: one up by 0.32 of the face height, one right by 0.26 of its
    // width.
    p.drawLine(c, c + QPointF(0, -face.height() * 0.32));
    p.drawLine(c, c + QPointF(face.width() * 0.26, 0));
}

void cart(QPainter& p)
{
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(QColor(0x4A, 0x5A, 0x70));
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9.5), 1.5, 1.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 4.8, 9, 3.2));
    p.setBrush(QColor(0x22, 0x22, 0x22));
    p.drawEllipse(QRectF(4.2, 9, 2.6, 2.6));
    p.drawEllipse(QRectF(9.2, 9, 2.6, 2.6));
}

void wave(QPainter& p, double top, double height)
{
    p.setPen(QPen(kGreen, 1.1, Qt::SolidLine, Qt::RoundCap));
    // Seven bars 1.8 apart from x 2.5, the last at 13.3. Each bar is centred on the band's middle
    // and scaled by its fraction of the band height.
    const double heights[] = {0.3, 0.7, 1.0, 0.5, 0.85, 0.4, 0.6};
    double x = 2.5;
    for (double h : heights) {
        const double mid = top + height / 2;
        p.drawLine(QPointF(x, mid - h * height / 2), QPointF(x, mid + h * height / 2));
        x += 1.8;
    }
}

void disc(QPainter& p)
{
    // The gradient centred at (6, 6), up and left of the disc's centre, gives the highlight; the
    // white circle drawn last is the hole.
    QRadialGradient shine(QPointF(6, 6), 8);
    shine.setColorAt(0, QColor(0xF4, 0xF4, 0xF8));
    shine.setColorAt(0.5, QColor(0xB8, 0xC8, 0xE8));
    shine.setColorAt(1, QColor(0xD8, 0xB8, 0xE0));
    p.setPen(QPen(QColor(0x70, 0x70, 0x80), 0.8));
    p.setBrush(shine);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6, 6, 4, 4));
}

void sparkle(QPainter& p)
{
    QPainterPath star;
    star.moveTo(8, 1);
    star.lineTo(9.6, 6.4);
    star.lineTo(15, 8);
    star.lineTo(9.6, 9.6);
    star.lineTo(8, 15);
    star.lineTo(6.4, 9.6);
    star.lineTo(1, 8);
    star.lineTo(6.4, 6.4);
    star.closeSubpath();
    p.setPen(QPen(QColor(0xC0, 0x90, 0x10), 0.7));
    p.setBrush(QColor(0xFF, 0xD3, 0x3A));
    p.drawPath(star);
}

// A round head over a half-ellipse chord for the shoulders, both offset by x, with the outline a
// darker shade of the fill.
void head(QPainter& p, double x, const QColor& colour)
{
    p.setPen(QPen(colour.darker(140), 0.7));
    p.setBrush(colour);
    p.drawEllipse(QRectF(x + 1.5, 2.5, 4, 4));
    p.drawChord(QRectF(x, 7.5, 7, 8), 0, 180 * 16);
}

void ear(QPainter& p)
{
    p.setPen(QPen(QColor(0x9A, 0x5A, 0x3A), 1.3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(0xF2, 0xC2, 0x9C));
    QPainterPath outer;
    outer.moveTo(5, 12);
    outer.cubicTo(2, 4, 12, -1, 12.5, 6.5);
    outer.cubicTo(12.8, 10, 8.5, 10, 8.5, 13);
    outer.cubicTo(8.5, 15, 5.5, 15, 5, 12);
    p.drawPath(outer);
}

void draw(QPainter& p, const QString& key)
{
    if (key == QLatin1String("closed"))
        folder(p, false);
    else if (key == QLatin1String("open"))
        folder(p, true);
    else if (key == QLatin1String("closedlocl")) {
        folder(p, false);
        lock(p);
    } else if (key == QLatin1String("openlock")) {
        folder(p, true);
        lock(p);
    } else if (key == QLatin1String("openimport")) {
        folder(p, true);
        // Import points down into the folder in green; export points up out of it in red.
        arrow(p, QPointF(12, 0.5), QPointF(12, 6.5), kGreen);
    } else if (key == QLatin1String("openexport")) {
        folder(p, true);
        arrow(p, QPointF(12, 6.5), QPointF(12, 0.5), kRed);
    } else if (key == QLatin1String("clock"))
        clock(p, QRectF(1.5, 1.5, 13, 13));
    else if (key == QLatin1String("clockpanel")) {
        document(p, true);
        clock(p, QRectF(7, 7, 8, 8));
    } else if (key == QLatin1String("logs"))
        document(p, true);
    else if (key == QLatin1String("hditems"))
        cart(p);
    else if (key == QLatin1String("importaudio")) {
        wave(p, 1, 9);
        arrow(p, QPointF(8, 8), QPointF(8, 15), kAccent);
    } else if (key == QLatin1String("importfile")) {
        document(p, false);
        wave(p, 5, 7);
    } else if (key == QLatin1String("new"))
        sparkle(p);
    else if (key == QLatin1String("cd"))
        disc(p);
    else if (key == QLatin1String("heads")) {
        // The right-hand figure is drawn first, so the left one overlaps it.
        head(p, 7.5, QColor(0x7A, 0xA8, 0xE0));
        head(p, 1.5, QColor(0x9C, 0xC8, 0x8A));
    } else if (key == QLatin1String("ear"))
        ear(p);
    else
        document(p, false);
}

QPixmap drawn(const QString& key, int size)
{
    QPixmap pixmap(size, size);
    // Filled transparent first, since a new pixmap's contents are undefined. Scaling by size/16
    // maps the 16-unit drawing onto the pixmap, for example by 1.5 for 24 pixels.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    draw(p, key);
    return pixmap;
}

// Keys whose meaning a desktop theme icon carries as well as our drawing.
const QHash<QString, QString>& themeNames()
{
    // Only these four keys can come from the theme; every other key always uses the drawing.
    static const QHash<QString, QString> names{
        {QStringLiteral("closed"), QStringLiteral("folder")},
        {QStringLiteral("open"), QStringLiteral("folder-open")},
        {QStringLiteral("cd"), QStringLiteral("media-optical")},
        {QStringLiteral("new"), QStringLiteral("document-new")},
    };
    return names;
}

}  // namespace

QStringList keys()
{
    return {QStringLiteral("closed"),     QStringLiteral("clock"),      QStringLiteral("clockpanel"),
            QStringLiteral("logs"),       QStringLiteral("closedlocl"), QStringLiteral("hditems"),
            QStringLiteral("openimport"), QStringLiteral("openlock"),   QStringLiteral("open"),
            QStringLiteral("openexport"), QStringLiteral("importaudio"), QStringLiteral("importfile"),
            QStringLiteral("new"),        QStringLiteral("cd"),         QStringLiteral("heads"),
            QStringLiteral("ear")};
}

QIcon icon(const QString& key)
{
    // The cache holds the final icon, theme or drawn, so each key is rendered once; nothing is
    // ever removed from it.
    static QHash<QString, QIcon> cache;
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QIcon own;
    for (int size : {16, 24, 32})
        own.addPixmap(drawn(key, size));
    const QString themeName = themeNames().value(key);
    // fromTheme returns the drawn icon when the current theme has no icon of that name.
    const QIcon result = themeName.isEmpty() ? own : QIcon::fromTheme(themeName, own);
    cache.insert(key, result);
    return result;
}

}  // namespace TreeImages
