#pragma once
// A board's stored history read back: its graph drawn into a picture, or every parameter exported to a
// CSV file. They read the database file only, so that any thread may call them while another one
// writes the station's databases (RRDtool locks a file while it updates it).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model/graph_options.h"
#include "model/graph_reading.h"
#include "model/history.h"
#include "platform/diag_log.h"

namespace kestal {

// Draws parameter `param` of the board over [start, end] into `picture` (see DrawGraph). `error` gets
// RRDtool's refusal or the file system's, for the operator; empty on success or when the parameter
// does not exist (nothing is drawn then).
GraphPicture DrawBoardGraph(const HistoryBoard& board, int param, int64_t start, int64_t end,
                            const std::filesystem::path& picture, DiagLogger& log, std::string& error);
// The same with the options; an empty `picture` draws into memory only. Nothing is drawn when a
// parameter of the options does not exist or none is named.
GraphPicture DrawBoardGraph(const HistoryBoard& board, const GraphOptions& options, int64_t start, int64_t end,
                            const std::filesystem::path& picture, DiagLogger& log, std::string& error);

// The values of `params` over [start, end] as the graph of that span consolidates them (GraphValues),
// with the board's limits; none for a parameter that does not exist.
GraphValues ReadBoardValues(const HistoryBoard& board, const std::vector<int>& params, int64_t start, int64_t end,
                            DiagLogger& log, std::string& error);

// Writes every parameter of the board over [start, end] to the CSV file `file`, in the user's locale,
// as an output the operator names (WriteOutputFile); no file is left behind when it fails. `error` gets RRDtool's refusal, for the operator; a file that
// cannot be written is named in the outcome instead.
ExportOutcome ExportBoard(const HistoryBoard& board, int64_t start, int64_t end, const std::filesystem::path& file,
                          DiagLogger& log, std::string& error);

}  // namespace kestal
