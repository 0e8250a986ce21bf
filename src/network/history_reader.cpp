/*
 * Answers requests for graphs, graph values and exports straight from the database files. Each
 * request finds its database in the caller's StationView, flushes what a caching daemon still
 * holds for it, then lets the store's functions read the file. The file and in-memory graph calls
 * differ only in the picture path they pass on to Draw or DrawStation. The daemon connection and
 * the log are kept between calls without a lock, so one thread must make them all.
 */
#include "network/history_reader.h"

#include "store/board_history.h"
#include "store/rrd_cache.h"
#include "store/station_db.h"

namespace kestal {

GraphSubject StationGraphSubject() {
    // The station has no slot; slot 0 merely fills the key, whose type index stays kCurrentBoard.
    return MakeGraphSubject(kStationGraphId, "Станция", BoardKey{0}, StationStatisticsType());
}

HistoryReader::HistoryReader(Prompter& prompter) : prompter_(prompter) {}

// Defined here because the unique_ptr needs the complete RrdCache to delete it, and the header
// only declares that class.
HistoryReader::~HistoryReader() = default;

// Must run before the file is read, or the newest readings still held by the daemon would be
// absent. An empty address means that no daemon is used, so there is nothing to flush.
void HistoryReader::Flush(const StationView& view, const std::filesystem::path& database) {
    const std::string& address = view.RrdCacheAddress();
    if (address.empty()) return;
    // One connection serves successive requests; it is replaced once a view names another address.
    if (!cache_ || cache_->Address() != address) cache_ = std::make_unique<RrdCache>(address);
    cache_->Flush(database);
}

GraphPicture HistoryReader::Graph(const StationView& view, int id, const BoardKey& board, int param, int64_t start,
                                  int64_t end) {
    return Graph(view, id, board, PlainGraph(param), start, end);
}

// StationGraph draws to this same path, so each picture drawn to file takes the place of the one
// before.
GraphPicture HistoryReader::Graph(const StationView& view, int id, const BoardKey& board, const GraphOptions& options,
                                  int64_t start, int64_t end) {
    return Draw(view, id, board, options, start, end, view.RrdFolder() / kGraphPictureName);
}

GraphPicture HistoryReader::GraphInMemory(const StationView& view, int id, const BoardKey& board,
                                          const GraphOptions& options, int64_t start, int64_t end) {
    // The empty path asks for a picture in memory only.
    return Draw(view, id, board, options, start, end, {});
}

GraphPicture HistoryReader::Draw(const StationView& view, int id, const BoardKey& board, const GraphOptions& options,
                                 int64_t start, int64_t end, const std::filesystem::path& picture) {
    const HistoryBoard* stored = view.FindHistory(id, board);
    // A board the view does not know gives an empty picture that still carries the requested path,
    // and no message.
    if (!stored) {
        GraphPicture none;
        none.path = picture;
        return none;
    }
    Flush(view, stored->database);
    std::string error;
    GraphPicture drawn = DrawBoardGraph(*stored, options, start, end, picture, log_, error);
    if (!error.empty()) prompter_.Show(error, kCaptionMessage);
    return drawn;
}

GraphValues HistoryReader::Values(const StationView& view, int id, const BoardKey& board,
                                  const std::vector<int>& params, int64_t start, int64_t end) {
    const HistoryBoard* stored = view.FindHistory(id, board);
    if (!stored) return {};
    Flush(view, stored->database);
    std::string error;
    // The error text is dropped here: the graph of the same period already shows it, and a second
    // message would repeat it.
    return ReadBoardValues(*stored, params, start, end, log_, error);
}

ExportOutcome HistoryReader::Export(const StationView& view, int id, const BoardKey& board, int64_t start,
                                    int64_t end, const std::filesystem::path& file) {
    const HistoryBoard* stored = view.FindHistory(id, board);
    if (!stored) return {};
    Flush(view, stored->database);
    std::string error;
    const ExportOutcome outcome = ExportBoard(*stored, start, end, file, log_, error);
    if (!error.empty()) prompter_.Show(error, kCaptionMessage);
    return outcome;
}

}  // namespace kestal

namespace kestal {

GraphPicture HistoryReader::StationGraph(const StationView& view, const GraphOptions& options, int64_t start,
                                         int64_t end) {
    return DrawStation(view, options, start, end, view.RrdFolder() / kGraphPictureName);
}

GraphPicture HistoryReader::StationGraphInMemory(const StationView& view, const GraphOptions& options, int64_t start,
                                                 int64_t end) {
    return DrawStation(view, options, start, end, {});
}

GraphPicture HistoryReader::DrawStation(const StationView& view, const GraphOptions& options, int64_t start,
                                        int64_t end, const std::filesystem::path& picture) {
    const HistoryBoard& station = view.StationHistory();
    // The view hands out a station record in every case, so an empty database path, not a null
    // pointer, marks that there is nothing to draw.
    if (station.database.empty()) {
        GraphPicture none;
        none.path = picture;
        return none;
    }
    Flush(view, station.database);
    std::string error;
    GraphPicture drawn = DrawBoardGraph(station, options, start, end, picture, log_, error);
    if (!error.empty()) prompter_.Show(error, kCaptionMessage);
    return drawn;
}

GraphValues HistoryReader::StationValues(const StationView& view, const std::vector<int>& params, int64_t start,
                                         int64_t end) {
    const HistoryBoard& station = view.StationHistory();
    if (station.database.empty()) return {};
    Flush(view, station.database);
    std::string error;
    return ReadBoardValues(station, params, start, end, log_, error);
}

}  // namespace kestal
