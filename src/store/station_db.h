#pragma once
// The station's own database, "<rrd folder>/\station.rrd": one row of figures per poll (PollStatistics),
// at the step of the units' databases, so that the operator sees how long polls take and what they
// cost. Written after every poll of a station that writes (not by a read-only list), created the first
// time with a start before the poll's own time stamp (however long the poll took to store); the
// updates go through the RRD caching daemon when the station uses one, as the units' do, and are
// written directly when it cannot be reached. With remote databases (RemoteDatabases) it is the
// daemon's, as every other database: created, updated and read through it, spooled with the rest.
//
// Its name is one no unit folder can have: UnitFolderName writes a backslash only where it begins one
// of its own escapes or marks ("\2F", "\5C", "\00", the three special names), never before "station".
// An earlier version's "station.rrd" in the rrd folder, which shared its name with a unit's folder, is
// kept where it is (and used, unless the databases are remote) while no unit needs that name, and
// renamed to the new name in its folder once one does.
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

class RemoteDatabases;
class RrdCache;

inline constexpr const char* kStationDbName = "\\station.rrd";
// The name an earlier version gave it, in the name space of the unit folders.
inline constexpr const char* kFormerStationDbName = "station.rrd";

// Its name with a remote daemon: kStationDbName, or "\station-<name>.rrd" for a station named
// `stationName` (each of the collectors that share a daemon keeps its own).
std::string RemoteStationDbName(const std::string& stationName);

// The figures as parameters: duration, asked, answered, silent, requests, retries, timeouts, databases.
const board_type::BoardType& StationStatisticsType();

class StationDb {
public:
    // A file of `rrdFolder`: kStationDbName, or an earlier version's kFormerStationDbName where no file of
    // the new name is. `formerNameFree`: no unit's folder has that name (else the earlier file is renamed
    // at once). `cacheAddress`: the caching daemon the units' databases are written through; "" for none.
    StationDb(const std::filesystem::path& rrdFolder, const std::string& cacheAddress, bool formerNameFree);
    // The database `name` of the remote daemon (as the daemon names it); `remote` must outlive it. An
    // earlier version's file in `rrdFolder` is not used, only renamed when a unit needs its name.
    StationDb(RemoteDatabases& remote, std::filesystem::path name, const std::filesystem::path& rrdFolder,
              bool formerNameFree);
    ~StationDb();
    StationDb(const StationDb&) = delete;
    StationDb& operator=(const StationDb&) = delete;

    // The file, or the name the remote daemon has it under.
    const std::filesystem::path& Path() const { return path_; }
    // The database as the graph code reads it.
    HistoryBoard History() const;

    // Creates the database when it is missing, then stores the poll's figures stamped `time` (seconds
    // since 1970). "" when stored (or spooled for the remote daemon); otherwise the reason (also in the
    // log).
    std::string Record(const PollStatistics& figures, std::time_t time);

    // The last poll the database holds (its time and duration), as a station that opens tells it; none
    // when the database is missing, unreadable or holds no poll.
    std::optional<RecordedPoll> LastPoll();

    // The databases moved to another rrd folder: the station's goes with them (when it is there and
    // none is in its new place), under its own name. False when it was there and could not be moved.
    bool MoveTo(const std::filesystem::path& rrdFolder);

    // A unit's folder needs kFormerStationDbName: an earlier version's file of that name is renamed to
    // kStationDbName in its folder. False when it could not be (the unit's folder then cannot be made).
    bool LeaveFormerName();

private:
    std::string Create(std::time_t start);

    std::filesystem::path path_;
    std::unique_ptr<RrdCache> cache_;
    RemoteDatabases* remote_ = nullptr;
    bool created_ = false;          // remote: created, or found there, in this run
    std::filesystem::path former_;  // an earlier version's file in the unit folders' name space, while there
    DiagLogger log_;
};

}  // namespace kestal
