#pragma once
// The graph of one parameter of one board over a period, drawn by RRDtool into a PNG picture: one blue
// line, or, when the board has limits for the parameter, a green line where the averaged value lies
// within them and a red one where it lies outside. The horizontal grid follows the period's length.
//
// Around that picture the options (GraphOptions) add a title, the chosen parameter's limits as dashed
// lines labelled with their values (a limit near the values shown is brought into the scale, one far
// off, such as 0 under values of 40, is named in the legend alone), the same span one
// period earlier as a thin grey line (RRDtool's SHIFT), more parameters in the board's order, each in
// the colour of its place on the board with its label as legend (the limits then split no line into
// two colours), the colours of a dark
// desktop and an SVG picture instead of a PNG one.
//
// GraphArguments builds RRDtool's argument vector; DrawGraph has RRDtool draw it in memory, hands the
// picture's bytes back and only then writes the picture file as an output the operator names
// (WriteOutputFile: a file replaced whole, a link's target replaced, a FIFO or a device written
// through). A failed drawing leaves the picture file as it was.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/graph_options.h"
#include "model/history.h"
#include "platform/diag_log.h"
#include "store/board_db.h"
#include "store/limits.h"

namespace kestal {

// The grid argument for a period of `length` seconds; none beyond 100 days (RRDtool's own grid).
std::optional<std::string> GraphGrid(int64_t length);

// How far back the comparison looks for a period of `length` seconds: a day for a period up to a day,
// a week up to a week, otherwise the period's own length.
int64_t ComparisonShift(int64_t length);

// "rrdgraph", the picture, the labels, the period, the size and the definitions of the line(s).
// `limits` are the board's limits (one pair per parameter, possibly fewer); `param` must be a position
// in the board type's parameters.
std::vector<std::string> GraphArguments(const BoardDb& board, const Limits& limits, int param, int64_t start,
                                        int64_t end, const std::string& picture);
// The same with the options: GraphArguments(..., PlainGraph(param), ...) is the vector above. Every
// position in `options.params` must be one of the board type's parameters, and there must be one.
std::vector<std::string> GraphArguments(const BoardDb& board, const Limits& limits, const GraphOptions& options,
                                        int64_t start, int64_t end, const std::string& picture);

// Runs rrd_graph_v with `arguments`, their second element (the picture) replaced by "-" so that RRDtool
// draws into memory, and writes the picture to `picture.path`, unless that is empty. Fills `picture`:
// the bytes and the plot area when RRDtool drew the graph (also when the file then could not be
// written), `drawn` when it drew it and the file, if any, holds it. Returns the error text of RRDtool or of the file system, also written to `log`; empty on
// success.
std::string DrawGraph(std::vector<std::string> arguments, GraphPicture& picture, DiagLogger& log);

}  // namespace kestal
