#pragma once
// HistoryReader: graphs and exports of the stored history, for the window, on the window's thread.
// They read only the database files (the boards, files and limits as the core's latest view has them),
// never the node list, so that a graph is drawn and an export written at once even while the core's
// thread polls; when the station writes through a caching daemon, the board's pending updates are
// flushed to its file first. RRDtool's refusal reaches the operator through the Prompter ("Message").
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/graph_naming.h"
#include "model/graph_options.h"
#include "model/graph_reading.h"
#include "model/history.h"
#include "network/station_view.h"
#include "platform/diag_log.h"
#include "platform/prompter.h"

namespace kestal {

class RrdCache;

// The station's own poll figures (its own database, StationDb) as a graph window names them: the unit id
// kStationGraphId, no slot, one parameter per figure (duration, units asked, answered, silent,
// requests, retries, timeouts, databases written).
inline constexpr int kStationGraphId = -1;
GraphSubject StationGraphSubject();

class HistoryReader {
public:
    explicit HistoryReader(Prompter& prompter);
    ~HistoryReader();
    HistoryReader(const HistoryReader&) = delete;
    HistoryReader& operator=(const HistoryReader&) = delete;

    // Parameter `param` of the unit's board over [start, end] (seconds since 1970), drawn into the rrd
    // folder's "1.png"; nothing drawn for a board or parameter the view does not know.
    GraphPicture Graph(const StationView& view, int id, const BoardKey& board, int param, int64_t start, int64_t end);
    // The same with the options (GraphOptions).
    GraphPicture Graph(const StationView& view, int id, const BoardKey& board, const GraphOptions& options,
                       int64_t start, int64_t end);
    // The same drawn into memory only: a picture saved elsewhere, in another format.
    GraphPicture GraphInMemory(const StationView& view, int id, const BoardKey& board, const GraphOptions& options,
                               int64_t start, int64_t end);
    // The values behind a graph of `params` over [start, end], for reading them under the mouse; none
    // when RRDtool refuses (logged only: the graph itself tells the operator).
    GraphValues Values(const StationView& view, int id, const BoardKey& board, const std::vector<int>& params,
                       int64_t start, int64_t end);
    // Every parameter of the unit's board over [start, end] written to the CSV file `file`.
    ExportOutcome Export(const StationView& view, int id, const BoardKey& board, int64_t start, int64_t end,
                         const std::filesystem::path& file);

    // The station's poll figures over [start, end]: `options` name positions of StationGraphSubject's
    // parameters. Into the rrd folder's "1.png", or (InMemory) into memory only.
    GraphPicture StationGraph(const StationView& view, const GraphOptions& options, int64_t start, int64_t end);
    GraphPicture StationGraphInMemory(const StationView& view, const GraphOptions& options, int64_t start,
                                      int64_t end);
    GraphValues StationValues(const StationView& view, const std::vector<int>& params, int64_t start, int64_t end);

private:
    void Flush(const StationView& view, const std::filesystem::path& database);
    GraphPicture DrawStation(const StationView& view, const GraphOptions& options, int64_t start, int64_t end,
                             const std::filesystem::path& picture);
    GraphPicture Draw(const StationView& view, int id, const BoardKey& board, const GraphOptions& options,
                      int64_t start, int64_t end, const std::filesystem::path& picture);

    Prompter& prompter_;
    DiagLogger log_;
    std::unique_ptr<RrdCache> cache_;  // made when the view names a caching daemon
};

}  // namespace kestal
