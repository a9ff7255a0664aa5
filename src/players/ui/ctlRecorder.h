#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class Recorder;

// The recorder's control: the cart recorded into, its title while recording ("Recording"),
// whether the take waits for the level, the time recorded, and Stop and Abandon.
class ctlRecorder : public QWidget {
    Q_OBJECT
public:
    explicit ctlRecorder(Recorder& recorder, QWidget* parent = nullptr);

    QLabel* lblCart = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblState = nullptr;
    QLabel* lblTime = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdAbandon = nullptr;

    // Shows the recorder as it is now.
    void refresh();

Q_SIGNALS:
    // The user asked to record into the first free personal cart.
    void quickRecordRequested();

private:
    QPointer<Recorder> m_recorder;
    QPushButton* m_record = nullptr;
    QTimer* m_clock = nullptr;
};
