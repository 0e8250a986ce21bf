#pragma once
// What a graph shows besides its board and its period: which parameters, a title, the limits as lines,
// the same span one period earlier, the colours of a dark desktop, the picture's format. Plain values:
// the window and kestal-cli choose them, the store turns them into RRDtool's arguments. Options with one
// parameter and nothing else set draw the station's plain picture of that parameter (one blue line, or
// green and red where it has limits).
#include <string>
#include <vector>

namespace kestal {

enum class GraphFormat { kPng, kSvg };

// The desktop's colours: dark draws on a dark background with light text.
enum class GraphTheme { kLight, kDark };

struct GraphOptions {
    // Positions in the board type's parameters, each drawn as a line of its own. The first is the chosen
    // parameter: its limits are the ones drawn, and it is the one compared with the period before.
    std::vector<int> params;
    std::string title;        // the picture's title; none when empty
    bool limitLines = false;  // the chosen parameter's limits, when set, as lines labelled with their values
    bool compare = false;     // the chosen parameter one period earlier, a thin grey line over the others
    bool tag = true;          // RRDtool's mark along the right edge, in English: the window leaves it out
    GraphTheme theme = GraphTheme::kLight;
    GraphFormat format = GraphFormat::kPng;
};

// The options of the plain picture of parameter `param`.
inline GraphOptions PlainGraph(int param) {
    GraphOptions options;
    options.params = {param};
    return options;
}

}  // namespace kestal
