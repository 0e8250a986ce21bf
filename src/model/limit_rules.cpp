/*
 * Judges readings against limits and reads limits from text. Two parsers stand side by side: one
 * takes a number at the start of the text and reports where it stopped, which the prefix and whole
 * modes build on; the other reads a dialog field, accepts a comma and tells a malformed number
 * from one too large.
 */
#include "model/limit_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace kestal {

bool HasLimits(const LimitPair& limits) { return !(limits.first == 0.0 && limits.second == 0.0); }

bool IsOutOfLimits(const LimitPair& limits, double reading) {
    if (!HasLimits(limits)) return false;
    if (std::isnan(reading)) return false;
    // Both bounds belong to the range: with (40, 60) a reading of 60 is within and 60.1 is out.
    return reading < limits.first || reading > limits.second;
}

std::optional<double> ParseLeadingDouble(std::string_view text, size_t* end) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    // from_chars takes no plus sign, so it is skipped by hand; without the check for a minus after
    // it, "+-5" would then read as -5.
    if (*first == '+') {
        ++first;
        if (first != last && *first == '-') return std::nullopt;
    }
    double value = 0;
    auto [past, ec] = std::from_chars(first, last, value);
    if (ec != std::errc{}) return std::nullopt;
    // Counted from the start of `text`, skipped blanks and sign included, so it can be compared
    // with the text's size. It is left unset on failure.
    if (end) *end = static_cast<size_t>(past - text.data());
    return value;
}

std::optional<double> ParseLimitText(std::string_view text, LimitText mode) {
    // The parser skips leading blanks without reporting them, so whole mode has to refuse them
    // beforehand. Trailing ones show up in the `end` comparison below.
    if (mode == LimitText::kWhole && (text.empty() || text.front() == ' ' || text.front() == '\t'))
        return std::nullopt;
    size_t end = 0;
    const std::optional<double> value = ParseLeadingDouble(text, &end);
    // from_chars also reads "inf" and "nan" as values, hence the test for a finite one.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    if (mode == LimitText::kWhole && end != text.size()) return std::nullopt;
    return value;
}

TypedLimit ReadTypedLimit(std::string_view text) {
    using Fault = TypedLimit::Fault;
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {0, Fault::kNotANumber};
    std::string number(text.substr(first, text.find_last_not_of(" \t") + 1 - first));
    // "1,2,3" becomes "1.2.3"; parsing stops after "1.2", short of the end, and the text is
    // refused as not a number.
    std::replace(number.begin(), number.end(), ',', '.');
    const char* begin = number.data();
    const char* end = begin + number.size();
    if (*begin == '+') {
        ++begin;
        if (begin != end && *begin == '-') return {0, Fault::kNotANumber};
    }
    double value = 0;
    const auto [past, ec] = std::from_chars(begin, end, value);
    // On a range error from_chars still moves past the whole number, so "1e999" reaches the end
    // and goes on to kOutOfRange, while "1e999x" stops short and is not a number.
    if (past != end || (ec != std::errc{} && ec != std::errc::result_out_of_range) || std::isnan(value))
        return {0, Fault::kNotANumber};
    if (ec == std::errc::result_out_of_range || std::isinf(value)) return {0, Fault::kOutOfRange};
    return {value, Fault::kNone};
}

}  // namespace kestal
