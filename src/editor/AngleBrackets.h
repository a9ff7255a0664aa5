#pragma once

#include <QString>

// The notes, DAB text and web fields of a cart go to web pages and to DAB receivers, where
// "<" and ">" would be read as markup: the user cannot type them there. Text that already
// holds them (stored by another program) is kept as it is.
namespace AngleBrackets {

// The box's new text with "<" and ">" taken out of what the user's edit inserted (typed,
// pasted or dropped); those of the text it had before stay where they were.
QString removeFromInserted(const QString& before, const QString& after);

}  // namespace AngleBrackets
