/*
 * Converts limits to and from their line-based text, with the type index on the first line as the
 * check that a file belongs to the type asked for. Reading falls back to zero pairs when the file
 * is absent or its first line is unusable or names another type.
 */
#include "store/limits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <locale>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "platform/text_file.h"

namespace kestal {


Limits DefaultLimits(const board_type::Catalogue& catalogue, int32_t index) {
    if (!board_type::FindBoardTypeByIndex(catalogue, index)) return {};
    return Limits(static_cast<size_t>(board_type::ParamCount(catalogue, index)), LimitPair{0.0, 0.0});
}

LimitFile ReadLimitFile(const std::filesystem::path& path, int32_t index, const board_type::Catalogue& catalogue) {
    LimitFile file;
    int cutLine = 0;
    std::optional<std::vector<std::string>> lines = ReadNumberLines(path, cutLine);
    if (!lines) {
        file.limits = DefaultLimits(catalogue, index);
        return file;
    }
    std::optional<int> recordedIndex = lines->empty() ? std::nullopt : ParseLeadingInt((*lines)[0]);
    if (!recordedIndex) {
        file.badLine = 1;
        file.limits = DefaultLimits(catalogue, index);
        return file;
    }
    if (*recordedIndex != index) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        file.limits = DefaultLimits(catalogue, index);
        return file;
    }
    // Pairs start at element 1, after the index.
    file.limits = ReadNumberPairs<double>(
        *lines, 1, [](std::string_view text) { return ParseLeadingDouble(text, nullptr); }, file.badLine);
    // A bad number found among the pairs takes precedence; the cut line is reported only when
    // there is none.
    if (!file.badLine) file.badLine = cutLine;
    return file;
}

std::string FormatLimitFile(int32_t index, const Limits& limits) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << index << '\n';
    for (const auto& [lower, upper] : limits) out << lower << '\n' << upper << '\n';
    return out.str();
}

}  // namespace kestal
