#pragma once

#include <QWidget>

class CartPlayer;

// A cart player's progress: the cart's range drawn in the colours of its parts (Pre-Intro,
// Intro, Main, Extro), dim ahead of the position and full behind it, with the position
// marked.
class ctlPlayerProgress : public QWidget {
    Q_OBJECT
public:
    explicit ctlPlayerProgress(const CartPlayer& player, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {200, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CartPlayer& m_player;
};

// A peak meter of a player's channels: one bar each, green to red.
class ctlPlayerMeter : public QWidget {
    Q_OBJECT
public:
    explicit ctlPlayerMeter(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {200, 10}; }
    // Peaks from 0 to 1, one per channel; shown falling back slowly.
    void setPeaks(const std::vector<float>& peaks);
    // Nothing playing: the bars go at once rather than stand where they fell to.
    void clear();
    const std::vector<float>& levels() const { return m_levels; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<float> m_levels;
};
