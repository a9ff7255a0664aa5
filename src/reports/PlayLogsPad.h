#pragma once

#include <QList>

#include <functional>

class PlayLogsModel;
class PlayoutAudio;

// The play logs report's "pad": the selected lines' carts as a running order for the pad.
namespace PlayLogsPad {

// The running order, in list order, of the carts of the selected lines that are on the
// Reredurid with audio. 'countDown' (a collated list, the user said Yes) sorts the list by
// "Count Numbers" ascending first, so the most played cart comes last; the selected lines
// stay selected. 'progress' hears the share done, 0 to 100, after each cart fetched.
QList<int> runningOrder(PlayLogsModel& model, const QList<int>& selectedRows, bool countDown,
                        const PlayoutAudio& audio, const std::function<void(int percent)>& progress = {});

}  // namespace PlayLogsPad
