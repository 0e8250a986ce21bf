#pragma once
// What the history of a board gives back: a graph's picture and how an export ended. Plain values,
// shared by the store, which draws and writes them, and the window and kestal-cli, which show them.
#include <filesystem>
#include <string>

namespace kestal {

// The station's picture of the last graph, in the rrd folder.
inline constexpr const char* kGraphPictureName = "1.png";

// Where a graph was drawn, and whether it was: a picture that was not drawn keeps what it held before.
struct GraphPicture {
    std::filesystem::path path;
    bool drawn = false;
};

// How an export ended. `fileProblem` names the file and the reason when the file could not be written;
// it is empty when RRDtool refused (its error has then been reported) or when all went well.
struct ExportOutcome {
    bool written = false;
    std::string fileProblem;
};

}  // namespace kestal
