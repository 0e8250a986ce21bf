#pragma once
// The texts of the main window's status line: the last poll, and the poll timer's countdown.

namespace kestal {

inline constexpr const char* kNoPollYet = "Опроса пока не было";
inline constexpr const char* kLastPoll = "Последний опрос: ";
inline constexpr const char* kNoPeriod = "Период сбора данных не установлен";
inline constexpr const char* kNextPollIn = "До следующего опроса осталось ";

}  // namespace kestal
