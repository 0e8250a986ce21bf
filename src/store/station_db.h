#pragma once
// The station's own database, "<rrd folder>/station.rrd": one row of figures per poll (PollStatistics),
// at the step of the units' databases, so that the operator sees how long polls take and what they
// cost. Written after every poll of a station that writes (not by a read-only list), created the first
// time; the updates go through the RRD caching daemon when the station uses one, as the units' do, and
// are written directly when it cannot be reached.
//
// Its data sources are described as a board type (StationStatisticsType) with one parameter per figure,
// so that the store's graph code (DrawBoardGraph, ReadBoardValues) draws it as it draws a board.
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/board_type.h"
#include "model/history.h"
#include "model/poll_statistics.h"
#include "platform/diag_log.h"

namespace kestal {

class RrdCache;

inline constexpr const char* kStationDbName = "station.rrd";

// The figures as parameters: duration, asked, answered, silent, requests, retries, timeouts, databases.
const board_type::BoardType& StationStatisticsType();

// The station database of `rrdFolder` as the graph code reads it.
HistoryBoard StationHistory(const std::filesystem::path& rrdFolder);

class StationDb {
public:
    // `cacheAddress`: the caching daemon the units' databases are written through; "" for none.
    StationDb(const std::filesystem::path& rrdFolder, const std::string& cacheAddress);
    ~StationDb();
    StationDb(const StationDb&) = delete;
    StationDb& operator=(const StationDb&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Creates the database when it is missing, then stores the poll's figures stamped `time` (seconds
    // since 1970). "" when stored; otherwise the reason (also in the log).
    std::string Record(const PollStatistics& figures, std::time_t time);

    // The last poll the database holds (its time and duration), as a station that opens tells it; none
    // when the database is missing, unreadable or holds no poll.
    std::optional<RecordedPoll> LastPoll();

    // The databases moved to another rrd folder: the station's goes with them (when it is there and
    // none is in its new place). False when it was there and could not be moved.
    bool MoveTo(const std::filesystem::path& rrdFolder);

private:
    std::string Create();

    std::filesystem::path path_;
    std::unique_ptr<RrdCache> cache_;
    DiagLogger log_;
};

}  // namespace kestal
