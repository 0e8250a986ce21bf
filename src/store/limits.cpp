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

namespace {

// A decimal floating-point number at the start of the text, read like strtod in the "C" locale:
// leading blanks and a plus sign are skipped, anything after the number is ignored. `end` gets the
// position just past the number.
std::optional<double> ParseLeadingDouble(std::string_view text, size_t* end) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    if (*first == '+') {
        ++first;
        if (first != last && *first == '-') return std::nullopt;
    }
    double value = 0;
    auto [past, ec] = std::from_chars(first, last, value);
    if (ec != std::errc{}) return std::nullopt;
    if (end) *end = static_cast<size_t>(past - text.data());
    return value;
}

}  // namespace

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
    file.limits = ReadNumberPairs<double>(
        *lines, 1, [](std::string_view text) { return ParseLeadingDouble(text, nullptr); }, file.badLine);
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

std::optional<double> ParseLimitText(std::string_view text, LimitText mode) {
    if (mode == LimitText::kWhole && (text.empty() || text.front() == ' ' || text.front() == '\t'))
        return std::nullopt;
    size_t end = 0;
    const std::optional<double> value = ParseLeadingDouble(text, &end);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    if (mode == LimitText::kWhole && end != text.size()) return std::nullopt;
    return value;
}

bool IsOutOfLimits(const LimitPair& limits, double reading) {
    if (limits.first == 0.0 && limits.second == 0.0) return false;
    if (std::isnan(reading)) return false;
    return reading < limits.first || reading > limits.second;
}

}  // namespace kestal
