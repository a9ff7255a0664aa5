#pragma once

#include <QTimer>
#include <QWidget>

#include <array>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
namespace Hardware3_FN {
class LineTable;
}

// The lamps of the workstation's I/O lines: one lamp a wired line on each card this
// workstation drives, lit while the line's output is on (a flashing line flashes), with
// each card's driver and whether it is failing. It shows what a card would show, so a
// station without one (a software card) sees its lines at work. It is given the table the
// players, their carts' cues and the recorder drive, and fires a line on it by hand (to
// try the wiring).
class frmHardwareMonitor : public QWidget {
    Q_OBJECT
public:
    static constexpr int RefreshMs = 50;

    explicit frmHardwareMonitor(Hardware3_FN::LineTable& table, QWidget* parent = nullptr);

    // Reads the table again (done by the window's timer while it is shown).
    void refresh();
    // Whether the lamp of a line is lit; false for a line without a lamp.
    bool lampLit(int line) const;
    // Applies the chosen action to the chosen line; a line on a card this workstation does
    // not drive is refused with a message, changing nothing.
    bool fireLine();

    QSpinBox* txtLine = nullptr;
    QComboBox* cboAction = nullptr;
    QPushButton* cmdFire = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct CardView {
        QLabel* status = nullptr;
        QWidget* lamps = nullptr;
        int lineCount = -1;
    };
    QHBoxLayout* makeFireRow();
    void layOutLamps(int card);
    void showCardStatus(int card);

    Hardware3_FN::LineTable& m_table;
    std::array<CardView, 3> m_cards;
    QTimer m_timer;
};
