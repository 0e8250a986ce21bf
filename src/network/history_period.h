#pragma once
// The checks of a period asked for a graph or an export, the same for the window and the command line,
// in this order: the period must not end after the present, must not end before it starts, and must not
// be empty. The first check that fails gives its text for the operator (caption "Внимание"); the texts
// speak of a graph for an export too.
#include <cstdint>
#include <string>

namespace kestal {

inline constexpr const char* kPeriodInFutureText =
    "Некорректно введено время: нельзя построить график позднее текущего времени!";
inline constexpr const char* kPeriodReversedText = "Некорректно введено время: конечное время меньше начального!";
inline constexpr const char* kPeriodEmptyText = "Некорректно введено время: конечное время равно начальному!";

// The text of the first check that fails, or "" when the period [start, end] can be used at `now`
// (seconds since 1970).
std::string CheckPeriod(int64_t start, int64_t end, int64_t now);

}  // namespace kestal
