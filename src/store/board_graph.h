#pragma once
// The graph of one parameter of one board over a period, drawn by RRDtool into a PNG picture: one blue
// line, or, when the board has limits for the parameter, a green line where the averaged value lies
// within them and a red one where it lies outside. The horizontal grid follows the period's length.
//
// GraphArguments builds RRDtool's argument vector; DrawGraph runs it so that the picture file is
// replaced whole: RRDtool draws into a temporary file beside it, which takes the picture's name only
// when the drawing succeeded. A failed drawing leaves the picture file as it was.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/history.h"
#include "store/board_db.h"
#include "store/limits.h"

namespace kestal {

// The grid argument for a period of `length` seconds; none beyond 100 days (RRDtool's own grid).
std::optional<std::string> GraphGrid(int64_t length);

// "rrdgraph", the picture, the labels, the period, the size and the definitions of the line(s).
// `limits` are the board's limits (one pair per parameter, possibly fewer); `param` must be a position
// in the board type's parameters.
std::vector<std::string> GraphArguments(const BoardDb& board, const Limits& limits, int param, int64_t start,
                                        int64_t end, const std::string& picture);

// Runs rrd_graph with `arguments`, whose second element names the picture, drawing into a temporary
// file beside `picture` that then replaces it. The error text of RRDtool (or of the file system), empty
// on success.
std::string DrawGraph(std::vector<std::string> arguments, const std::filesystem::path& picture);

}  // namespace kestal
