#pragma once

#include "components/hardware/IoLines.h"

#include <QString>

#include <bitset>

// Drives one I/O card: the line table hands it the level of every position of the card
// after each change, and the driver makes the card's outputs follow.
class HardwareDriver {
public:
    // Position p of the card is bit p - 1; a set bit is a line that is on.
    using Levels = std::bitset<Hardware3_FN::LinesPerCard>;

    virtual ~HardwareDriver() = default;

    // What the driver drives, for lists and the log ("GPIO gpiochip0", "Software card").
    virtual QString description() const = 0;
    // Makes the card's outputs follow 'levels' (claiming the card first when it is not yet
    // claimed). False when the card could not be driven; lastError() says why.
    virtual bool update(const Levels& levels) = 0;

    QString lastError() const { return m_lastError; }

protected:
    bool failed(const QString& why)
    {
        m_lastError = why;
        return false;
    }
    bool succeeded()
    {
        m_lastError.clear();
        return true;
    }

private:
    QString m_lastError;
};
