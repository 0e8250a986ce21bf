#pragma once
// The values behind a graph, read with rrd_xport over the span the picture shows: the same definitions
// (each parameter's AVERAGE) consolidated to at most one step per column of the plot area, so that a
// step read under the mouse is one the picture draws.
#include <cstdint>
#include <string>
#include <vector>

#include "model/graph_reading.h"
#include "model/limit_rules.h"
#include "platform/diag_log.h"
#include "store/board_db.h"

namespace kestal {

// "xport", the span, at most 700 rows (the plot area's width), then per parameter its DEF and XPORT.
std::vector<std::string> GraphValueArguments(const BoardDb& board, const std::vector<int>& params, int64_t start,
                                             int64_t end);

// The values of `params` (positions in the board type's parameters) over [start, end], with their limits
// out of `limits`. `error` gets RRDtool's refusal, also written to `log`; empty on success.
GraphValues ReadGraphValues(const BoardDb& board, const Limits& limits, const std::vector<int>& params,
                            int64_t start, int64_t end, DiagLogger& log, std::string& error);

}  // namespace kestal
