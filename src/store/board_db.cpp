/*
 * Derives a board's database path from its unit folder and slot, with the escaped form recomputed
 * alongside: slot 3 under "/a:b" gives path "/a:b/3.rrd" and graphPath "/a\:b/3.rrd".
 */
#include "store/board_db.h"

namespace kestal {

std::string EscapeColons(std::string_view path) {
    std::string escaped;
    escaped.reserve(path.size());
    for (char c : path) {
        if (c == ':') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

BoardDb::BoardDb(int boardSlot, const board_type::BoardType& boardType, const std::filesystem::path& unitFolder)
    : slot(boardSlot), type(&boardType) {
    Repath(unitFolder);
}

void BoardDb::Repath(const std::filesystem::path& unitFolder) {
    path = unitFolder / (std::to_string(slot) + ".rrd");
    graphPath = EscapeColons(path.string());
}

}  // namespace kestal
