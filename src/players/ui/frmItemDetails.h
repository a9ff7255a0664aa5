#pragma once

#include <QWidget>

class PlayoutAudio;
class QFormLayout;
class QLabel;
class QTimer;

// The details of a cart played on a player: its titles, timing points, notes, DAB and web
// notes, with a clock. Given the search condition of the cart.
class frmItemDetails : public QWidget {
    Q_OBJECT
public:
    frmItemDetails(const PlayoutAudio& audio, QWidget* parent = nullptr);

    // Looks the condition's cart up and shows it; false (a message said why) when it
    // names none or the cart does not exist.
    bool setCondition(const QString& condition);

    QLabel* lblClock = nullptr;

private:
    const PlayoutAudio& m_audio;
    QFormLayout* m_details = nullptr;
    QTimer* m_clock = nullptr;
};
