/*
 * Each entry point turns a HistoryBoard into the BoardDb the argument builders work on and hands
 * RRDtool's part to DrawGraph, ReadGraphValues or RunExport. Drawing and reading values first
 * demand known parameters; the export covers the whole board and needs only its type. These
 * functions keep nothing between calls: results go back by value, and reasons through `error` or
 * the outcome.
 */
#include "store/board_history.h"

#include <algorithm>
#include <locale>
#include <stdexcept>

#include "platform/output_file.h"
#include "store/board_db.h"
#include "store/board_export.h"
#include "store/board_graph.h"
#include "store/graph_values.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

// The board as the argument builders know it: its slot, type and file.
BoardDb AsBoardDb(const HistoryBoard& board) {
    // Dereferences the board's type, so it must be checked before: KnownParams does so for graphs
    // and values, ExportBoard does it itself.
    BoardDb db(board.key.slot, *board.type, board.database.parent_path());
    db.path = board.database;
    db.graphPath = EscapeColons(board.database.string());
    db.daemon = board.daemon;
    return db;
}

// True when every position names one of the board's parameters, and there is one.
bool KnownParams(const HistoryBoard& board, const std::vector<int>& params) {
    if (!board.type || params.empty()) return false;
    // With 4 parameters the positions 0 to 3 pass, while 4 and -1 fail. The sign is tested before
    // the cast, which would turn -1 into a huge number.
    return std::all_of(params.begin(), params.end(), [&board](int p) {
        return p >= 0 && static_cast<size_t>(p) < board.type->params.size();
    });
}

}  // namespace

GraphPicture DrawBoardGraph(const HistoryBoard& board, int param, int64_t start, int64_t end,
                            const fs::path& picture, DiagLogger& log, std::string& error) {
    return DrawBoardGraph(board, PlainGraph(param), start, end, picture, log, error);
}

GraphPicture DrawBoardGraph(const HistoryBoard& board, const GraphOptions& options, int64_t start, int64_t end,
                            const fs::path& picture, DiagLogger& log, std::string& error) {
    GraphPicture result;
    result.path = picture;
    if (!KnownParams(board, options.params)) return result;
    // The "-" only holds the picture's place in the vector: DrawGraph takes the file from
    // result.path, which must therefore be set before.
    error = DrawGraph(GraphArguments(AsBoardDb(board), board.limits, options, start, end, "-"), result, log);
    return result;
}

GraphValues ReadBoardValues(const HistoryBoard& board, const std::vector<int>& params, int64_t start, int64_t end,
                            DiagLogger& log, std::string& error) {
    if (!KnownParams(board, params)) return {};
    return ReadGraphValues(AsBoardDb(board), board.limits, params, start, end, log, error);
}

ExportOutcome ExportBoard(const HistoryBoard& board, int64_t start, int64_t end, const fs::path& file,
                          DiagLogger& log, std::string& error) {
    if (!board.type) return {};
    const ExportTable table = RunExport(ExportArguments(AsBoardDb(board), start, end), log, error);
    // A refused export ends before the file is opened, so an earlier file of that name stays as it
    // was.
    if (!error.empty()) return {};
    std::locale userLocale = std::locale::classic();
    try {
        // Throws when the environment names a locale the system lacks; the classic one then stays
        // in use and the export goes on.
        userLocale = std::locale("");
    } catch (const std::runtime_error&) {
        DIAG_LOG(log, warning) << "The user's locale is not available; the export is written in the C locale";
    }
    if (const std::string problem = WriteOutputFile(file, FormatCsv(table, userLocale)); !problem.empty()) {
        DIAG_LOG(log, warning) << "Cannot write " << file.string() << ": " << problem;
        return {false, file.string() + ": " + problem};
    }
    return {true, {}};
}

}  // namespace kestal
