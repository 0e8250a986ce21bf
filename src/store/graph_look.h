#pragma once
// The colours of the station's graphs on a light and on a dark desktop, and the texts RRDtool draws as
// titles and legends, made safe for it. Light is the station's own picture: RRDtool's default colours,
// the blue, green and red lines. Dark draws on a dark background with light text and lighter lines.
#include <cstddef>
#include <string>
#include <vector>

#include "model/graph_options.h"

namespace kestal {

struct GraphLook {
    const char* single;        // the one line of a parameter without limits
    const char* inLimits;      // within its limits
    const char* outOfLimits;   // outside them
    const char* before;        // the period before
    const char* limit;         // the limit lines
    std::vector<const char*> palette;   // the lines of several parameters, in turn
    std::vector<std::string> colours;   // RRDtool's "--color=" arguments
};

const GraphLook& LookOf(GraphTheme theme);

// A legend as RRDtool draws it: it splits a legend on ':' (written "\:") and reads a backslash and a
// letter at its end as a placement; a backslash becomes U+2216 (a look-alike it leaves alone).
std::string LegendText(const std::string& text);
// A title as RRDtool draws it: it breaks lines at a backslash and 'n', so a backslash of the text
// becomes U+2216; and it cuts a line wider than the picture, so a title longer than kTitleLine
// characters is broken into lines (RRDtool's "\n") after a "; " or, failing that, a blank.
inline constexpr size_t kTitleLine = 94;
std::string TitleText(const std::string& text);

}  // namespace kestal
