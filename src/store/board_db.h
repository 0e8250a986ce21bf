#pragma once
// One board of a unit in the database store: its slot, its type in the catalogue and the path of its
// round-robin database "<unit folder>/<slot>.rrd". The type is not owned: it points into the catalogue,
// which outlives every store record.
#include <filesystem>
#include <string>
#include <string_view>

#include "catalogue/board_type.h"
#include "store/file_keeping.h"

namespace kestal {

struct BoardDb {
    BoardDb(int boardSlot, const board_type::BoardType& boardType, const std::filesystem::path& unitFolder);

    // Recomputes `path` and `graphPath` for another unit folder.
    void Repath(const std::filesystem::path& unitFolder);

    int slot;
    const board_type::BoardType* type;
    std::filesystem::path path;
    // `path` as RRDtool's graph and export definitions need it: they split on ':', so every ':' of the
    // path is preceded by a backslash.
    std::string graphPath;
    // The caching daemon that keeps the database, when it is not a file of this machine: graphs and
    // exports then read it through the daemon ("--daemon").
    std::string daemon;
    // The board's limit file "<unit folder>/<slot>.txt" as last saved.
    KeptFile limitFile;
};

// `path` with every ':' preceded by a backslash.
std::string EscapeColons(std::string_view path);

}  // namespace kestal
