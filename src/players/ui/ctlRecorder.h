#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class Recorder;

// The recorder's control: the cart recorded into, its title while recording ("Recording"),
// whether the take waits for the level, the time recorded, and Stop and Abandon; once
// stopped, what the last take came to.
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
    // What the last take came to, shown until the next begins: a stopped recorder says
    // where the audio went and how long it is, rather than only "Ready".
    QString m_lastTake;
    double m_lastSeconds = 0;
    double m_takeSeconds = 0;
    QPushButton* m_record = nullptr;
    QTimer* m_clock = nullptr;
};
