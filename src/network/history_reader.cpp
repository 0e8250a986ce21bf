#include "network/history_reader.h"

#include "store/board_history.h"
#include "store/rrd_cache.h"

namespace kestal {

HistoryReader::HistoryReader(Prompter& prompter) : prompter_(prompter) {}

HistoryReader::~HistoryReader() = default;

void HistoryReader::Flush(const StationView& view, const std::filesystem::path& database) {
    const std::string& address = view.RrdCacheAddress();
    if (address.empty()) return;
    if (!cache_ || cache_->Address() != address) cache_ = std::make_unique<RrdCache>(address);
    cache_->Flush(database);
}

GraphPicture HistoryReader::Graph(const StationView& view, int id, const BoardKey& board, int param, int64_t start,
                                  int64_t end) {
    const std::filesystem::path picture = view.RrdFolder() / kGraphPictureName;
    const HistoryBoard* stored = view.FindHistory(id, board);
    if (!stored) {
        GraphPicture none;
        none.path = picture;
        return none;
    }
    Flush(view, stored->database);
    std::string error;
    GraphPicture drawn = DrawBoardGraph(*stored, param, start, end, picture, log_, error);
    if (!error.empty()) prompter_.Show(error, kCaptionMessage);
    return drawn;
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
