#pragma once
// A board's stored history read back: its graph drawn into a picture, or every parameter exported to a
// CSV file. They read the database file only, so that any thread may call them while another one
// writes the station's databases (RRDtool locks a file while it updates it).
#include <cstdint>
#include <filesystem>
#include <string>

#include "model/history.h"
#include "platform/diag_log.h"

namespace kestal {

// Draws parameter `param` of the board over [start, end] into `picture` (see DrawGraph). `error` gets
// RRDtool's refusal or the file system's, for the operator; empty on success or when the parameter
// does not exist (nothing is drawn then).
GraphPicture DrawBoardGraph(const HistoryBoard& board, int param, int64_t start, int64_t end,
                            const std::filesystem::path& picture, DiagLogger& log, std::string& error);

// Writes every parameter of the board over [start, end] to the CSV file `file`, in the user's locale;
// no file is left behind when it fails. `error` gets RRDtool's refusal, for the operator; a file that
// cannot be written is named in the outcome instead.
ExportOutcome ExportBoard(const HistoryBoard& board, int64_t start, int64_t end, const std::filesystem::path& file,
                          DiagLogger& log, std::string& error);

}  // namespace kestal
