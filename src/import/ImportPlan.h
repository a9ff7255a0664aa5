#pragma once

#include "import/ImportOptions.h"

#include <optional>

class CartStore;

// The summary of an import: a destination cart for every ticked file, in list order.
namespace ImportPlan {

// Sequential numbering gives each row the first cart from the current number onward (any
// cart with overwrite, else the first empty one) and moves on past it; numbering from the
// name reads the number out of the file's name (its first group of digits when the
// Reredurid's numbering option is set, else the whole name) and leaves a row without cart
// when that cart holds audio and overwrite is off.
QList<SummaryRow> allocate(const QList<ImportFileRow>& ticked, const ImportOptions& options, const CartStore& store);

// The cart number a file's name gives; absent when it gives none.
std::optional<int> numberFromName(const QString& path, bool digitsOnly);

}  // namespace ImportPlan
