/*
 * Builds an RRDtool export command for chosen parameters of a board, runs it and packs the
 * resulting table with the matching limits. The order of params runs through everything: the
 * arguments, the parameter list and the limits all follow it.
 */
#include "store/graph_values.h"

#include "store/board_export.h"

namespace kestal {

std::vector<std::string> GraphValueArguments(const BoardDb& board, const std::vector<int>& params, int64_t start,
                                             int64_t end) {
    std::vector<std::string> args = {"xport", "--start=" + std::to_string(start), "--end=" + std::to_string(end),
                                     "--maxrows=700"};
    if (!board.daemon.empty()) args.push_back("--daemon=" + board.daemon);
    for (int p : params) {
        // The position is checked by at(), which throws when it is outside the type's parameters.
        // The name serves both as data source and as variable name.
        const std::string& n = board.type->params.at(static_cast<size_t>(p)).name;
        args.push_back("DEF:" + n + "=" + board.graphPath + ":" + n + ":AVERAGE");
        args.push_back("XPORT:" + n);
    }
    return args;
}

GraphValues ReadGraphValues(const BoardDb& board, const Limits& limits, const std::vector<int>& params,
                            int64_t start, int64_t end, DiagLogger& log, std::string& error) {
    const ExportTable table = RunExport(GraphValueArguments(board, params, start, end), log, error);
    if (!error.empty()) return {};
    GraphValues values;
    values.start = table.start;
    values.step = static_cast<int64_t>(table.step);
    values.params = params;
    values.values = table.values;
    for (int p : params) {
        const auto k = static_cast<size_t>(p);
        // Limits may be shorter than the parameter list: with three limits, position 5 gets (0,
        // 0), so limits and params keep equal length.
        values.limits.push_back(k < limits.size() ? limits[k] : LimitPair{0, 0});
    }
    return values;
}

}  // namespace kestal
