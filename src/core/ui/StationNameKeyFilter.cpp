#include "core/ui/StationNameKeyFilter.h"

#include "core/LocalisationFN.h"

#include <QKeyEvent>

bool StationNameKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Keys without text (arrows, Home, shortcuts) move or edit; only typed characters are checked.
        if (!text.isEmpty() && !LocalisationFN::StationNameKeyAccepted(text.at(0)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
