#pragma once

#include <QPixmap>
#include <QString>

// The small status pictures of the splash window, drawn rather than loaded so the
// program needs no image files. Keys: "local", "playout", "security" (grey, idle)
// and the same with "on" appended (lit). Any other key gives a plain grey square.
QPixmap statusIcon(const QString& key, int size = 32);
