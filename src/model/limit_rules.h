#pragma once
// The rules of a board's limits, side by side: a pair (lower, upper) per parameter of a board, kept per
// board of every unit and per board type. The pair (0, 0) means "no limits"; any other pair is a closed
// range. Plain values and pure functions: the store keeps the pairs in files, the dialogs and kestal-cli
// read them as the operator types them, and a poll judges its readings with them.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kestal {

using LimitPair = std::pair<double, double>;  // (lower, upper)
using Limits = std::vector<LimitPair>;

// True when the pair holds limits: anything but (0, 0).
bool HasLimits(const LimitPair& limits);

// True when `reading` lies outside the pair. Never for the pair (0, 0), never for a reading that is not
// a number.
bool IsOutOfLimits(const LimitPair& limits, double reading);

// A decimal floating-point number at the start of the text, read like strtod in the "C" locale:
// leading blanks and a plus sign are skipped, anything after the number is ignored. `end`, when given,
// gets the position just past the number.
std::optional<double> ParseLeadingDouble(std::string_view text, size_t* end);

// Reads a limit as typed by the operator: a decimal number as strtod reads it in the "C" locale (leading
// blanks and a plus sign skipped, the dot the decimal point). kPrefix takes the longest number at the
// start and ignores the rest ("1,5" gives 1); kWhole wants nothing but the number. nullopt when there
// is no number there (an empty text, a lone minus), or it is not finite or lies outside a double's
// range: such a limit is never stored.
enum class LimitText { kPrefix, kWhole };
std::optional<double> ParseLimitText(std::string_view text, LimitText mode);

// Reads a limit typed into a dialog's field: the whole text is one decimal number (blanks around it
// allowed, a leading plus sign skipped), its decimal separator a dot or a comma ("1,5" gives 1.5).
// kNotANumber for anything else ("", "-", "1,5x", "1.2.3"); kOutOfRange for a number a double cannot
// hold ("1e999", "inf").
struct TypedLimit {
    enum class Fault { kNone, kNotANumber, kOutOfRange };
    double value = 0;
    Fault fault = Fault::kNone;
};
TypedLimit ReadTypedLimit(std::string_view text);

}  // namespace kestal
