#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// The images of the main window's navigation tree, by image key: the desktop theme's icon
// where one fits, otherwise one drawn here, so every key has an image on any desktop.
namespace TreeImages {

// Every key the tree and the saved reports use.
QStringList keys();
// The image of a key; an unknown key gets a plain document image.
QIcon icon(const QString& key);

}  // namespace TreeImages
