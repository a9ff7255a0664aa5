/*
 * Draws the splash window's status pictures in code instead of loading them. statusIcon checks
 * each picture-table entry against the key: the bare name gives the shared idle colours, and the
 * name with "on" appended gives that entry's own lit colours. paintPicture then scales a painter
 * from the 32-unit grid to the size asked for and calls the entry's paint function. The paint
 * functions depend only on the Colours they are handed, so one shape serves both states. A key
 * that matches no entry gives a flat grey square, and a size of zero or less gives a null pixmap.
 */
#include "app/ui/StatusIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <iterator>

namespace {

// The three roles every paint function fills: outline for its pens, body for the main shape and
// accent for the detail drawn over it.
struct Colours {
    QColor body;
    QColor outline;
    QColor accent;
};

using PaintFunction = void (*)(QPainter&, const Colours&);

// Every picture is drawn on a 32 x 32 grid and scaled to the size asked for.
constexpr qreal grid = 32.0;

void paintComputer(QPainter& p, const Colours& c)
{
    p.setPen(QPen(c.outline, 1.5));
    p.setBrush(c.body);
    p.drawRoundedRect(QRectF(3, 4, 26, 19), 2, 2);
    p.drawRect(QRectF(13, 23, 6, 3));
    p.drawRoundedRect(QRectF(8, 26, 16, 3), 1, 1);
    p.setBrush(c.accent);
    p.drawRect(QRectF(6, 7, 20, 13));
}

void paintSpeaker(QPainter& p, const Colours& c)
{
    p.setPen(QPen(c.outline, 1.5));
    p.setBrush(c.body);
    const QPointF cone[] = {{4, 12}, {9, 12}, {16, 6}, {16, 26}, {9, 20}, {4, 20}};
    p.drawPolygon(cone, int(std::size(cone)));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.accent, 2.5, Qt::SolidLine, Qt::RoundCap));
    // Two arcs centred on the cone's middle height, 16. Each runs from -50 to +50 degrees
    // (QPainter counts sixteenths of a degree), so the arcs open towards the right of the cone.
    for (const qreal radius : {5.0, 9.5})
        p.drawArc(QRectF(16 - radius, 16 - radius, 2 * radius, 2 * radius), -50 * 16, 100 * 16);
}

void paintPadlock(QPainter& p, const Colours& c)
{
    QPainterPath shackle;
    shackle.moveTo(10, 15);
    shackle.lineTo(10, 10);
    // Starts at 180 degrees and sweeps -180, clockwise over the top of a 12-unit circle. This
    // joins the left leg at x 10 to the right leg at x 22.
    shackle.arcTo(QRectF(10, 4, 12, 12), 180, -180);
    shackle.lineTo(22, 15);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.outline, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(shackle);

    p.setPen(QPen(c.outline, 1.5));
    p.setBrush(c.body);
    p.drawRoundedRect(QRectF(6, 14, 20, 15), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    p.drawEllipse(QPointF(16, 20), 2.5, 2.5);
    p.drawRect(QRectF(15, 21, 2, 5));
}

struct Picture {
    const char* key;
    PaintFunction paint;
    Colours lit;
};

const Picture pictures[] = {
    {"local", paintComputer, {QColor(0xd8, 0xd8, 0xd0), QColor(0x30, 0x30, 0x30), QColor(0x2f, 0x7f, 0xe0)}},
    {"playout", paintSpeaker, {QColor(0x40, 0x40, 0x40), QColor(0x20, 0x20, 0x20), QColor(0x2e, 0xb8, 0x3c)}},
    {"security", paintPadlock, {QColor(0xe8, 0xb8, 0x20), QColor(0x70, 0x50, 0x00), QColor(0x40, 0x2c, 0x00)}},
};

// Idle pictures keep their shape but lose their colour, so the user sees at a
// glance which parts of the system are running.
const Colours idle{QColor(0xc8, 0xc8, 0xc8), QColor(0x80, 0x80, 0x80), QColor(0xa0, 0xa0, 0xa0)};
const QColor unknownGrey(0xa0, 0xa0, 0xa0);

QPixmap paintPicture(const Picture& picture, bool lit, int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined, so it is cleared to transparent and only the drawn
    // shape shows.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.5, so the computer's 26-unit-wide body comes out 13 pixels wide.
    painter.scale(size / grid, size / grid);
    picture.paint(painter, lit ? picture.lit : idle);
    return pixmap;
}

QPixmap greySquare(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(unknownGrey);
    return pixmap;
}

}  // namespace

QPixmap statusIcon(const QString& key, int size)
{
    if (size <= 0)
        return {};
    for (const Picture& picture : pictures) {
        // With key "playoutfoo" no entry matches and a grey square comes back. With "playout", the
        // first entry fails both tests and the second matches its bare name, giving the idle
        // speaker. With "playouton", the second entry matches the lit name instead.
        const QString name = QString::fromLatin1(picture.key);
        const QString litName = name + QLatin1String("on");
        if (key == name)
            return paintPicture(picture, false, size);
        if (key == litName)
            return paintPicture(picture, true, size);
    }
    return greySquare(size);
}
