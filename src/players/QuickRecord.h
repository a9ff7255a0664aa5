#pragma once

#include "players/Recorder.h"

#include <QString>

#include <optional>

class DirectoryInterface;
class PlayoutAudio;
class PlayoutGeneral;

// The questions before a quick recording: which cart, whether an existing cart may be
// overwritten and whether the level trigger is used. Every question goes through the
// Prompter; a refusal at any step changes nothing.
namespace QuickRecord {

inline const QString kNoFreeCarts = QStringLiteral(
    "There are no free carts left inside your personal edit area. You should manually select a cart from another "
    "area on the ReredUrid");

// The first free cart number of the logged-on user's personal edit area, as text; empty
// text after telling the user there is none.
QString FirstFreePersonalCart(const DirectoryInterface& directory, const PlayoutAudio& audio);

struct Sources {
    const DirectoryInterface& directory;
    const PlayoutAudio& audio;
    const PlayoutGeneral& general;  // the level trigger's mode and level
    QString computerName;
};

// Steps 1 to 3: the take for 'cartText' (a cart number, or empty for the first free
// personal cart); absent when the user or the cart stops it.
std::optional<Recorder::Take> Prepare(const QString& cartText, const Sources& sources);

}  // namespace QuickRecord
