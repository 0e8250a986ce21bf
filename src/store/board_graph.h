#pragma once
// The graph of one parameter of one board over a period, drawn by RRDtool into a PNG picture: one blue
// line, or, when the board has limits for the parameter, a green line where the averaged value lies
// within them and a red one where it lies outside. The horizontal grid follows the period's length.
//
// GraphArguments builds RRDtool's argument vector; DrawGraph has RRDtool draw it in memory, hands the
// picture's bytes back and only then replaces the picture file whole (atomically). A failed drawing
// leaves the picture file as it was.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/history.h"
#include "platform/diag_log.h"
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

// Runs rrd_graph_v with `arguments`, their second element (the picture) replaced by "-" so that RRDtool
// draws into memory, and writes the picture to `picture.path`. Fills `picture`: the bytes and the plot
// area when RRDtool drew the graph (also when the file then could not be written), `drawn` when the file
// holds it. Returns the error text of RRDtool or of the file system, also written to `log`; empty on
// success.
std::string DrawGraph(std::vector<std::string> arguments, GraphPicture& picture, DiagLogger& log);

}  // namespace kestal
