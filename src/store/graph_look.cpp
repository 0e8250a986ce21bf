#include "store/graph_look.h"

namespace kestal {

namespace {

constexpr const char* kBackslashLookAlike = "\u2216";

std::string WithoutBackslashes(const std::string& text, bool escapeColons) {
    std::string safe;
    for (const char c : text) {
        if (c == '\\') safe += kBackslashLookAlike;
        else if (c == ':' && escapeColons) safe += "\\:";
        else safe += c;
    }
    return safe;
}

}  // namespace

const GraphLook& LookOf(GraphTheme theme) {
    static const GraphLook light{"#000EE6", "#0CFF00", "#FF0000", "#A0A0A0", "#FF8C00",
                                 {"#000EE6", "#00897B", "#B000B0", "#8B4513", "#0099E6", "#7B3FE4", "#C71585",
                                  "#556B2F"},
                                 {}};
    static const GraphLook dark{
        "#6FA8FF", "#0CFF00", "#FF4040", "#9A9A9A", "#FFB347",
        {"#6FA8FF", "#40D0C0", "#F070F0", "#E0A060", "#60D0FF", "#B090FF", "#FF80C0", "#B8D070"},
        {"--color=BACK#2B2B2B", "--color=CANVAS#1E1E1E", "--color=SHADEA#2B2B2B", "--color=SHADEB#2B2B2B",
         "--color=FONT#E8E8E8", "--color=AXIS#B0B0B0", "--color=ARROW#B0B0B0", "--color=GRID#4A4A4A",
         "--color=MGRID#707070", "--color=FRAME#B0B0B0"}};
    return theme == GraphTheme::kDark ? dark : light;
}

std::string LegendText(const std::string& text) { return WithoutBackslashes(text, true); }

std::string TitleText(const std::string& text) { return WithoutBackslashes(text, false); }

}  // namespace kestal
