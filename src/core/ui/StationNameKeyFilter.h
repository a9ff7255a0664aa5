#pragma once

#include <QObject>

// Drops the keys that a station name may not hold under the system's character set, so
// the name can be written in every file and log the station's other programs read.
class StationNameKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit StationNameKeyFilter(QObject* parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
