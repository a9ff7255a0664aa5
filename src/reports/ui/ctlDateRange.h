#pragma once

#include <QWidget>

class QDateTimeEdit;

// A period: two date-time boxes, start and end, that refuse an end before the start (the
// end box's earliest moment follows the start). Reports keep a period as day numbers and
// seconds after midnight; by default it is the whole of yesterday.
class ctlDateRange : public QWidget {
    Q_OBJECT
public:
    explicit ctlDateRange(QWidget* parent = nullptr);

    void setPeriod(int startDay, double startTime, int endDay, double endTime);
    int startDay() const;
    double startTime() const;
    int endDay() const;
    double endTime() const;

    // True when the period can be searched; otherwise tells the user why.
    bool validate();

    QDateTimeEdit* dtpStart = nullptr;
    QDateTimeEdit* dtpEnd = nullptr;

Q_SIGNALS:
    void changed();
};
