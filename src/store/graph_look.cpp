/*
 * Supplies the fixed colour sets of the two themes and rewrites free text so that RRDtool does not
 * read parts of it as commands. Both text functions first pass through WithoutBackslashes; only
 * then does TitleText insert its own line breaks, which would otherwise be replaced too.
 */
#include "store/graph_look.h"

namespace kestal {

namespace {

constexpr const char* kBackslashLookAlike = "\u2216";

// Works byte by byte, which is sound for UTF-8: no byte of a multi-byte character equals a
// backslash or a colon.
std::string WithoutBackslashes(const std::string& text, bool escapeColons) {
    std::string safe;
    for (const char c : text) {
        if (c == '\\') safe += kBackslashLookAlike;
        else if (c == ':' && escapeColons) safe += "\\:";
        else safe += c;
    }
    return safe;
}

// The byte at which the character after the first `count` characters of `text` begins (its size when
// it has no more).
size_t ByteOfCharacter(const std::string& text, size_t count) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx and do not start a character. For "éa"
        // and a count of 1 the result is byte 2.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
        if (characters++ == count) return i;
    }
    return text.size();
}

}  // namespace

const GraphLook& LookOf(GraphTheme theme) {
    static const GraphLook light{"#000EE6", "#0CFF00", "#FF0000", "#A0A0A0", "#FF8C00",
                                 {"#000EE6", "#00897B", "#B000B0", "#8B4513", "#0099E6", "#7B3FE4", "#C71585",
                                  "#556B2F"},
                                 {}};
    static const GraphLook dark{
        "#6FA8FF", "#0CFF00", "#FF4040", "#9A9A9A", "#FFB347",
        {"#6FA8FF", "#40D0C0", "#F070F0", "#FFE066", "#60D0FF", "#B090FF", "#FF80C0", "#B8D070"},
        {"--color=BACK#2B2B2B", "--color=CANVAS#1E1E1E", "--color=SHADEA#2B2B2B", "--color=SHADEB#2B2B2B",
         "--color=FONT#E8E8E8", "--color=AXIS#B0B0B0", "--color=ARROW#B0B0B0", "--color=GRID#4A4A4A",
         "--color=MGRID#707070", "--color=FRAME#B0B0B0"}};
    return theme == GraphTheme::kDark ? dark : light;
}

std::string LegendText(const std::string& text) { return WithoutBackslashes(text, true); }

std::string TitleText(const std::string& text) {
    std::string rest = WithoutBackslashes(text, false);
    std::string lines;
    // The limit is a byte position on a character boundary, worked out anew for the shortened
    // rest. Each pass erases at least one byte, so the loop ends.
    for (size_t limit = ByteOfCharacter(rest, kTitleLine); limit < rest.size(); limit = ByteOfCharacter(rest, kTitleLine)) {
        // With "; " at byte 90, end becomes 91 and next 92: the line keeps the semicolon and the
        // blank is dropped.
        size_t end = rest.rfind("; ", limit);
        size_t next = end == std::string::npos ? end : end + 2;
        if (end != std::string::npos) ++end;  // the line keeps its ';'
        if (end == std::string::npos || end == 0) {
            end = rest.rfind(' ', limit);
            next = end == std::string::npos || end == 0 ? limit : end + 1;
            // Without a usable blank the text is cut at the limit. A blank at byte 0 does not
            // count, as it would give an empty line.
            if (end == std::string::npos || end == 0) end = limit;
        }
        lines += rest.substr(0, end) + "\\n";
        rest.erase(0, next);
    }
    return lines + rest;
}

}  // namespace kestal
