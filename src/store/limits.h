#pragma once
// The files of the limits of readings (the rules are in model/limit_rules.h).
//
// A limit file holds the type index on its first line and then, for each parameter, its lower and its
// upper limit on lines of their own, written as a standard output stream writes a double by default
// (six significant digits, "25.3", "-5", "1e-05"), always with a dot whatever the locale. The same format
// serves the per-board files "<unit folder>/<slot>.txt" and the per-type files "<rrd folder>/<index>.txt".
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/board_type.h"
#include "model/limit_rules.h"
#include "store/file_keeping.h"

namespace kestal {

// (0, 0) for every parameter of a type of the catalogue; empty for an index it does not list.
Limits DefaultLimits(const board_type::Catalogue& catalogue, int32_t index);

// What reading a limit file gave. `damage`, when set, names the first line that cannot be taken:
// a first line that is no number, or that names a type other than the one expected (an index the
// catalogue lacks, or another type's), a value that is not a number, a lower limit left without its
// upper one, or a last line without its line end. The pairs before it are kept, and a file whose
// first line cannot be taken gives the defaults.
struct LimitFile {
    Limits limits;
    std::optional<DamagedLine> damage;
};

// Reads a limit file written for type `index`. A file that cannot be opened gives the defaults. A file
// whose first line names another type gives the defaults and is damaged: it is never deleted here, so
// that the operator's limits are kept aside (ReportDamagedFile) before the file is written again. The
// pair count is not compared with the type's parameter count.
// The defaults are those of `catalogue`.
LimitFile ReadLimitFile(const std::filesystem::path& path, int32_t index, const board_type::Catalogue& catalogue);

// The text of a limit file for type `index`.
std::string FormatLimitFile(int32_t index, const Limits& limits);

}  // namespace kestal
