#pragma once

#include <QWidget>

class PlayQueue;
class QLabel;
struct PlayRecord;

// The main window's status bar part that says, with a warning icon, how many of this
// workstation's plays wait to be stored in the Station Database (hidden while none does),
// and tells the user of a play the Station Database refused for good.
class PlaysWaitingLabel : public QWidget {
    Q_OBJECT
public:
    PlaysWaitingLabel(PlayQueue& queue, QWidget* parent);

    // "1 play waiting to be logged", "3 plays waiting to be logged".
    static QString textFor(int count);
    // What the user is told of a refused play.
    static QString refusalText(const PlayRecord& play, const QString& reason);

private:
    void showCount(int count);
    QLabel* m_text = nullptr;
};
