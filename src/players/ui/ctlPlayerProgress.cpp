/*
 * ctlPlayerProgress keeps no state of its own. Each paint reads the player's timeline and
 * position, so it moves only when its owner calls update. ctlPlayerMeter keeps one level per
 * channel. setPeaks raises each level to its new peak or lets it fall by a fixed step, and paint
 * draws the levels as horizontal gradient bars.
 */
#include "players/ui/ctlPlayerProgress.h"

#include "players/CartPlayer.h"

#include <QPainter>

#include <algorithm>

ctlPlayerProgress::ctlPlayerProgress(const CartPlayer& player, QWidget* parent) : QWidget(parent), m_player(player)
{
    setObjectName(QStringLiteral("ctlProgress"));
    setMinimumHeight(10);
}

void ctlPlayerProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The area is shrunk by one pixel so that the outline drawn last fits inside the widget.
    const QRect area = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(area, QColor(0x20, 0x20, 0x20));
    const CartTimeline* t = m_player.timeline();
    // With no timeline, or an empty range, only the dark background is drawn.
    if (!t || t->end <= t->start)
        return;
    // x maps a frame, clamped to the cart's range, onto the width in proportion. With start 0, end
    // 1000 and a width of 200, frame 250 lands 50 pixels in.
    const auto x = [&](qint64 frame) {
        return area.left() + int(double(std::clamp(frame, t->start, t->end) - t->start) * area.width() / double(t->end - t->start));
    };
    const qint64 position = m_player.position();
    // The parts begin at these frames, in order; each runs to the next.
    const std::pair<qint64, AudioPart> parts[] = {{t->start, t->partAt(t->start)},
                                                  {t->introStart, AudioPart::Intro},
                                                  {t->introEnd, AudioPart::Main},
                                                  {t->extro > 0 ? t->extro : t->end, AudioPart::Extro}};
    // A segment that ends at or before its start is skipped; for example, there is no pre-intro
    // band when the intro starts at the cart's start. An extro of 0 is taken as the end, which
    // leaves its band empty.
    for (size_t i = 0; i < std::size(parts); ++i) {
        const qint64 from = std::max(parts[i].first, t->start);
        const qint64 to = i + 1 < std::size(parts) ? parts[i + 1].first : t->end;
        if (to <= from)
            continue;
        // The colour comes from partAt for the segment's first frame, not from the part named in
        // the table.
        const AudioPart part = t->partAt(from);
        const QColor colour = QColor::fromRgb(audioPartColour(part));
        const QRect all(QPoint(x(from), area.top()), QPoint(x(to), area.bottom()));
        painter.fillRect(all, colour.darker(300));
        // The played part is drawn brighter over the dim band, up to the position or the segment's
        // end, whichever comes first.
        const QRect played(QPoint(x(from), area.top()), QPoint(x(std::min(to, position)), area.bottom()));
        if (position > from)
            painter.fillRect(played, colour);
    }
    painter.setPen(Qt::black);
    // The marker uses the same clamped mapping, so a position outside the range is drawn at the
    // edge.
    painter.drawLine(x(position), area.top(), x(position), area.bottom());
    painter.setPen(Qt::gray);
    painter.drawRect(area);
}

ctlPlayerMeter::ctlPlayerMeter(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ctlMeter"));
    setMinimumHeight(6);
}

void ctlPlayerMeter::setPeaks(const std::vector<float>& peaks)
{
    constexpr float kFall = 0.08f;  // a tenth of the scale every refresh, about
    // The levels grow to the number of channels given but never shrink. A channel missing from
    // later peaks falls toward zero.
    m_levels.resize(std::max(m_levels.size(), peaks.size()), 0.0f);
    for (size_t i = 0; i < m_levels.size(); ++i)
        m_levels[i] = std::max(i < peaks.size() ? std::clamp(peaks[i], 0.0f, 1.0f) : 0.0f, m_levels[i] - kFall);
    update();
}

void ctlPlayerMeter::clear()
{
    m_levels.clear();
    update();
}

void ctlPlayerMeter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x10, 0x10, 0x10));
    // The channel count is at least one, so the division below never divides by zero. A height of
    // 10 with 2 channels gives bars of 5 pixels, each drawn 4 high to leave a 1-pixel gap.
    const int channels = std::max<int>(int(m_levels.size()), 1);
    const int barHeight = std::max(height() / channels, 1);
    for (int c = 0; c < int(m_levels.size()); ++c) {
        const int width = int(m_levels[c] * this->width());
        // The gradient spans the whole width, not the bar, so the colour at a given point is
        // fixed. A bar turns yellow and red only as its level nears full scale.
        QLinearGradient gradient(0, 0, this->width(), 0);
        gradient.setColorAt(0.0, Qt::darkGreen);
        gradient.setColorAt(0.7, Qt::green);
        gradient.setColorAt(0.9, Qt::yellow);
        gradient.setColorAt(1.0, Qt::red);
        painter.fillRect(QRect(0, c * barHeight, width, barHeight - 1), gradient);
    }
}
