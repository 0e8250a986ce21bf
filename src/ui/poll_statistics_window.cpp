/*
 * Opens a graph window on the station's own statistics and passes the news of a poll on to such
 * windows. OpenPollStatistics first makes sure there is a database to draw from, then gives the
 * frame three callbacks that read through HistoryReader. Each callback calls core.View() anew, so
 * a window left open draws from the view of that moment.
 */
#include "ui/poll_statistics_window.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "network/history_reader.h"
#include "network/station_core.h"
#include "platform/prompter.h"
#include "ui/graph_frame.h"
#include "ui/message_box.h"

namespace kestal {

namespace {

constexpr const char* kNoStatistics = "Статистики опроса пока нет: станция ещё не опрашивала блоки.";
constexpr const char* kStatisticsCaption = "Статистика опроса";
constexpr int64_t kDay = 24 * 60 * 60;

}  // namespace

void OpenPollStatistics(StationCore& core, HistoryReader& reader) {
    const HistoryBoard station = core.View()->StationHistory();
    // With an error code exists() does not throw: a path that cannot be looked at counts as no
    // database.
    std::error_code ec;
    // A daemon's database is asked for by the graph itself: the window never waits for the network.
    if (station.database.empty() || (station.daemon.empty() && !std::filesystem::exists(station.database, ec))) {
        ShowNotice(kNoStatistics, kStatisticsCaption);
        return;
    }
    GraphSource source;
    source.draw = [&core, &reader](const GraphOptions& options, int64_t start, int64_t end) {
        return reader.StationGraph(*core.View(), options, start, end);
    };
    source.drawInMemory = [&core, &reader](const GraphOptions& options, int64_t start, int64_t end) {
        return reader.StationGraphInMemory(*core.View(), options, start, end);
    };
    source.values = [&core, &reader](const std::vector<int>& params, int64_t start, int64_t end) {
        return reader.StationValues(*core.View(), params, start, end);
    };
    // One reading of the clock serves both ends, so the first span is exactly 86400 seconds.
    const int64_t now = std::time(nullptr);
    auto* frame = new GraphFrame(StationGraphSubject(), /*param=*/0, TimeSpan{now - kDay, now}, std::move(source),
                                 [] { return static_cast<int64_t>(std::time(nullptr)); });
    frame->Centre(wxBOTH);
    frame->Show();
    frame->Raise();
}

// The station goes in under its own graph id with slot 0, in the same form as a polled unit.
void TellStatisticsOfPoll() { TellGraphsOfPoll(PolledSlots{{kStationGraphId, {0}}}); }

}  // namespace kestal
