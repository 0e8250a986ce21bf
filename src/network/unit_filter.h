#pragma once
// UnitFilter: the rule of the filter box above the main window's tree. A unit is shown when the typed
// text (its blanks at both ends left out) is found in its name, its address, a comment on one of its
// boards or the name of one of its boards, whatever the case of either, in Latin and Cyrillic letters
// alike; "ё" is taken for "е". Empty text matches every unit. No window: the tree only asks.
#include <string>
#include <string_view>
#include <vector>

#include "network/node_param.h"

namespace kestal {

class StationView;

// What the filter looks at in one unit (UTF-8).
struct UnitTexts {
    std::string name;
    std::string address;
    std::vector<std::string> comments;    // the operator's comments on its boards
    std::vector<std::string> boardNames;  // as the tree shows them
};

// The unit's texts as the view has them: `node` is the view's record of the unit. Its boards' names
// come in slot order.
UnitTexts UnitTextsOf(const StationView& view, const NodeParam& node);

// `utf8` with upper-case letters in lower case (ASCII, Latin-1, Cyrillic) and "ё" as "е"; other
// characters, and bytes that are not UTF-8, as they are.
std::string FoldCase(std::string_view utf8);

class UnitFilter {
public:
    // Matches every unit.
    UnitFilter() = default;
    explicit UnitFilter(std::string_view typed);

    bool Empty() const { return fragment_.empty(); }

    bool Matches(const UnitTexts& unit) const { return Matches(Folded(unit)); }
    // The same for texts folded once beforehand (Folded), to match many filters against them quickly.
    bool Matches(const std::string& folded) const;
    // The unit's texts folded and joined, one per line: no match runs across two of them.
    static std::string Folded(const UnitTexts& unit);

    bool operator==(const UnitFilter&) const = default;

private:
    std::string fragment_;  // the typed text as it is matched: trimmed and folded
};

}  // namespace kestal
