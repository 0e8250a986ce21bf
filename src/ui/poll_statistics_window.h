#pragma once
// "Статистика опроса" (menu "Файл"): the figures the station keeps of every poll in its own database
// (duration, units asked, answered and silent, requests sent, retried and timed out,
// databases written) as graphs in a graph window (GraphFrame), the last day first; its buttons show
// the last hour, week, month or year, its list adds more figures to the picture, and a graph that ends
// now draws again after every poll (TellStatisticsOfPoll). Before the first poll there is no database:
// the operator is told so and no window opens.
#include "model/unit_boards.h"

namespace kestal {

class HistoryReader;
class StationCore;

// Opens a new statistics window over what `core`'s latest view and `reader` give at each drawing; both
// must outlive the window (the main window destroys every other window when it goes).
void OpenPollStatistics(StationCore& core, HistoryReader& reader);

// A poll stored its figures: the statistics windows whose span ends now draw again.
void TellStatisticsOfPoll();

}  // namespace kestal
