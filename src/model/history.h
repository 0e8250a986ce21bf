#pragma once
// What the history of a board gives back: a graph's picture and how an export ended. Plain values,
// shared by the store, which draws and writes them, and the window and kestal-cli, which show them.
#include <cstdint>
#include <filesystem>
#include <string>

#include "catalogue/board_type.h"
#include "model/limit_rules.h"
#include "model/unit_boards.h"

namespace kestal {

// One board's stored history as graphs and exports read it: which board (current, or former by its
// type), its type, its database file and its limits (the graph's red and green lines). A database kept by a
// caching daemon (`daemon`, its address) is named as the daemon names it, and read through it.
struct HistoryBoard {
    BoardKey key;
    const board_type::BoardType* type = nullptr;
    std::filesystem::path database;
    Limits limits;
    std::string daemon;  // empty: `database` is a file of this machine
};

// The station's picture of the last graph, in the rrd folder.
inline constexpr const char* kGraphPictureName = "1.png";

// Where a graph was drawn, and whether it was: a picture file that was not drawn keeps what it held
// before. `png` is the picture itself (an SVG document when one was asked for), empty when RRDtool drew
// nothing; it is there also when the file could not be written. A picture drawn in memory only has no
// path. The plot area is where the period [graphStart, graphEnd] (seconds since 1970
// UTC) lies in the picture: a rectangle of graphWidth x graphHeight pixels, its top left corner
// graphLeft pixels from the picture's left edge and graphTop from its top; its bottom edge stands for
// valueMin and its top edge for valueMax.
struct GraphPicture {
    std::filesystem::path path;
    bool drawn = false;
    std::string png;
    int graphLeft = 0;
    int graphTop = 0;
    int graphWidth = 0;
    int graphHeight = 0;
    int64_t graphStart = 0;
    int64_t graphEnd = 0;
    double valueMin = 0;
    double valueMax = 0;
};

// How an export ended. `fileProblem` names the file and the reason when the file could not be written;
// it is empty when RRDtool refused (its error has then been reported) or when all went well.
struct ExportOutcome {
    bool written = false;
    std::string fileProblem;
};

}  // namespace kestal
