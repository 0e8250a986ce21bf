#pragma once
// The history of every parameter of one board over a period, as RRDtool's export consolidates it, and
// its CSV form: a header "Время;<legend>;..." and one row per time step, "<dd.mm.yy HH:MM:SS>;<value>;...",
// every line ending with ';'. Values are written with the given locale's decimal separator (the user's:
// a decimal comma in a Russian one) and without digit grouping, which spreadsheets would read as text;
// a value RRDtool does not know as "#N/A", times in local time. The text starts with a UTF-8 byte order
// mark, so that spreadsheets read the Cyrillic header as such.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <locale>
#include <string>
#include <vector>

#include "model/history.h"
#include "platform/diag_log.h"
#include "store/board_db.h"

namespace kestal {

// "xport", then per parameter: its DEF, its XPORT with the name between double quotes as legend,
// "-s <start>" and "-e <end>".
std::vector<std::string> ExportArguments(const BoardDb& board, int64_t start, int64_t end);

// What rrd_xport returned: `values` row by row, one per column.
struct ExportTable {
    std::time_t start = 0;
    std::time_t end = 0;
    unsigned long step = 0;
    std::vector<std::string> legends;
    std::vector<double> values;

    // (end - start) / step, as RRDtool counts its rows.
    size_t Rows() const;
};

// Runs rrd_xport. `error` gets RRDtool's error text, also written to `log`; empty on success.
ExportTable RunExport(std::vector<std::string> arguments, DiagLogger& log, std::string& error);

// The file's content, byte order mark included.
std::string FormatCsv(const ExportTable& table, const std::locale& locale);

}  // namespace kestal
