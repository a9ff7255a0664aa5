#pragma once

#include "components/ComponentDialogs.h"

#include <QString>

#include <optional>

class PlayoutGeneral;

// The station's levels for imported audio as the Audio Settings dialog edits them: checked
// as a whole before anything is stored, and stored through the playout view.
namespace ImportLevels {

// What is wrong with the levels: the first value outside its range; empty when nothing.
QString problem(const ImportLevelsChoice& levels);

// The levels from the texts typed into the dialog (the loudness target only counts when
// 'loudness' is on); answers the problem, empty when every text is a number in its range.
QString fromTexts(const QString& normalise, bool loudness, const QString& target, const QString& ceiling,
                  ImportLevelsChoice& levels);

// A loudness target as typed: a number from -70 to 0 (LUFS); nothing when it is not one.
std::optional<double> loudnessTarget(const QString& typed);
// What is said of a loudness target that is not one.
QString loudnessProblem();

// A level as the dialog shows it.
QString text(double value);

ImportLevelsChoice read(const PlayoutGeneral& station);

// Stores the levels that differ from 'before' (what the dialog was shown), so a level
// another workstation changed meanwhile is kept unless this one changed it too; together in
// one transaction, so that either all of them are stored or none is. 0 or the station's
// error code.
int write(PlayoutGeneral& station, const ImportLevelsChoice& before, const ImportLevelsChoice& chosen);

}  // namespace ImportLevels
