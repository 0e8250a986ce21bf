#include "network/unit_filter.h"

#include "network/station_view.h"

namespace kestal {

namespace {

// The code point starting at `utf8[at]` and its length in bytes; a byte that starts no well-formed
// sequence is returned alone, as length 1 and code point -1.
std::pair<int, size_t> DecodeAt(std::string_view utf8, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    size_t length = 0;
    int point = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        point = lead & 0x07;
    } else {
        return {-1, 1};
    }
    if (at + length > utf8.size()) return {-1, 1};
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {-1, 1};
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    return {point, length};
}

void Encode(int point, std::string& out) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

int FoldPoint(int point) {
    if (point >= 'A' && point <= 'Z') return point + 0x20;
    if (point >= 0xC0 && point <= 0xDE && point != 0xD7) return point + 0x20;  // Latin-1: À..Þ, not ×
    if (point == 0x401 || point == 0x451) return 0x435;                       // Ё, ё: е
    if (point >= 0x400 && point <= 0x40F) return point + 0x50;                // Ѐ..Џ (Є, І, Ї, Ў ...)
    if (point >= 0x410 && point <= 0x42F) return point + 0x20;                // А..Я
    if (point == 0x490) return 0x491;                                         // Ґ
    return point;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string FoldCase(std::string_view utf8) {
    std::string folded;
    folded.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const auto [point, length] = DecodeAt(utf8, at);
        if (point < 0)
            folded += utf8[at];
        else if (point < 0x80)
            folded += static_cast<char>(FoldPoint(point));
        else
            Encode(FoldPoint(point), folded);
        at += length;
    }
    return folded;
}

UnitTexts UnitTextsOf(const StationView& view, const NodeParam& node) {
    UnitTexts texts;
    texts.name = node.name;
    texts.address = node.ip;
    // A look-up each for the boards and their names: the tree asks this of ten thousand units at a time.
    if (const Unit* unit = view.FindUnit(node.id))
        for (const auto& [slot, board] : unit->boards)
            if (!board.comment.empty()) texts.comments.push_back(board.comment);
    if (const StationView::UnitExtras* extras = view.Extras(node.id))
        for (const auto& [slot, name] : extras->boardNames) texts.boardNames.push_back(name);
    // Comments kept for boards the station does not know yet (a unit silent since the start).
    for (const std::string& comment : node.comments)
        if (!comment.empty()) texts.comments.push_back(comment);
    return texts;
}

UnitFilter::UnitFilter(std::string_view typed) {
    while (!typed.empty() && IsBlank(typed.front())) typed.remove_prefix(1);
    while (!typed.empty() && IsBlank(typed.back())) typed.remove_suffix(1);
    fragment_ = FoldCase(typed);
    // A line break cannot be typed into the box; kept out, no match could run across two texts.
    std::erase(fragment_, '\n');
}

bool UnitFilter::Matches(const std::string& folded) const {
    return fragment_.empty() || folded.find(fragment_) != std::string::npos;
}

std::string UnitFilter::Folded(const UnitTexts& unit) {
    std::string joined = unit.name + '\n' + unit.address;
    for (const std::string& comment : unit.comments) joined += '\n' + comment;
    for (const std::string& board : unit.boardNames) joined += '\n' + board;
    return FoldCase(joined);
}

}  // namespace kestal
