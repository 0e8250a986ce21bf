/*
 * Turns limit files into pairs of limits and back into text. Reading checks the type index on the
 * first line before any value is taken; a missing file or an index that does not match leads to
 * the catalogue's defaults, while a bad value further down keeps the pairs before it. Damage is
 * only described in the result, so reporting it and keeping the file is left to the caller.
 */
#include "store/limits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <locale>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/text_file.h"

namespace kestal {


Limits DefaultLimits(const board_type::Catalogue& catalogue, int32_t index) {
    // A type with three parameters gets three (0, 0) pairs; an unlisted index returns before its
    // parameters are counted.
    if (!board_type::FindBoardTypeByIndex(catalogue, index)) return {};
    return Limits(static_cast<size_t>(board_type::ParamCount(catalogue, index)), LimitPair{0.0, 0.0});
}

namespace {

DamagedLine DamagedAt(int line) {
    DamagedLine damage;
    damage.line = line;
    return damage;
}

// The first line names `recorded` where `expected` belongs: the catalogue has no such type, or the
// file was written for a board of another type (the board in the slot was replaced).
DamagedLine WrongType(int32_t recorded, int32_t expected, const board_type::Catalogue& catalogue) {
    DamagedLine damage;
    damage.line = 1;
    const std::string named = std::to_string(recorded);
    if (!board_type::FindBoardTypeByIndex(catalogue, recorded)) {
        damage.what = "называет тип платы " + named + ", которого нет в каталоге";
        damage.logged = "names board type " + named + ", which the catalogue does not have";
    } else {
        damage.what = "называет тип платы " + named + ", а не " + std::to_string(expected) +
                      ": границы записаны для платы другого типа";
        damage.logged = "names board type " + named + ", not " + std::to_string(expected);
    }
    return damage;
}

}  // namespace

LimitFile ReadLimitFile(const std::filesystem::path& path, int32_t index, const board_type::Catalogue& catalogue) {
    LimitFile file;
    int cutLine = 0;
    std::optional<std::vector<std::string>> lines = ReadNumberLines(path, cutLine);
    // No file is no damage: the defaults come back with `damage` unset.
    if (!lines) {
        file.limits = DefaultLimits(catalogue, index);
        return file;
    }
    std::optional<int> recordedIndex = lines->empty() ? std::nullopt : ParseLeadingInt((*lines)[0]);
    if (!recordedIndex || *recordedIndex != index) {
        file.damage = recordedIndex ? WrongType(*recordedIndex, index, catalogue) : DamagedAt(1);
        file.limits = DefaultLimits(catalogue, index);
        return file;
    }
    int badLine = 0;
    // Pairs start at position 1, after the index. Their number may fall short of the type's
    // parameters.
    file.limits = ReadNumberPairs<double>(
        *lines, 1, [](std::string_view text) { return ParseLeadingDouble(text, nullptr); }, badLine);
    // A bad value takes precedence; the cut line is named only when every value could be read.
    if (!badLine) badLine = cutLine;
    if (badLine) file.damage = DamagedAt(badLine);
    return file;
}

std::string FormatLimitFile(int32_t index, const Limits& limits) {
    std::ostringstream out;
    // Another locale could write 25.3 as "25,3" or group digits. Type 7 with the pair (0, 25.3)
    // gives the lines "7", "0", "25.3".
    out.imbue(std::locale::classic());
    out << index << '\n';
    for (const auto& [lower, upper] : limits) out << lower << '\n' << upper << '\n';
    return out.str();
}

}  // namespace kestal
