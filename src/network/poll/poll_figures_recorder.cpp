#include "network/poll/poll_figures_recorder.h"

#include <algorithm>
#include <chrono>

#include "store/db_store.h"
#include "store/station_db.h"

namespace kestal {

void PollFiguresRecorder::Consume(const PollOutcome& outcome, PollReport& report) {
    PollStatistics& figures = report.statistics;
    figures.duration =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - outcome.began - outcome.waited).count();
    figures.unitsAsked = outcome.unitsAsked;
    figures.unitsSilent = static_cast<int>(outcome.silentUnits.size());
    figures.unitsAnswered = figures.unitsAsked - figures.unitsSilent;
    figures.requests = outcome.requests;
    figures.retries = outcome.retries;
    figures.timeouts = outcome.timeouts;
    int boards = 0;
    for (const auto& [id, slots] : report.storedBoards) boards += static_cast<int>(slots.size());
    figures.databasesWritten = std::max(0, boards - report.writeFailures.count);
    // The figures are the round's last update: a daemon that keeps the databases takes them, or spools
    // them, with the poll's readings.
    if (StationDb* station = store_.Station()) {
        const std::string error = station->Record(figures, outcome.time);
        if (!error.empty()) report.writeFailures.Add(station->Path().string() + ": " + error);
    }
}

}  // namespace kestal
