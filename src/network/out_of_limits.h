#pragma once
// The rows a poll leaves: one per reading outside its board's limits, in unit (ascending id), slot and
// parameter order, and one per unit that answered nothing, as data (OutOfLimitRow). An empty list
// means the grid shows "OK!". Also the texts both front ends (the window's grid and kestal-cli) show
// for a row, for times and for readings.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "model/out_of_limit_row.h"
#include "model/unit_boards.h"
#include "model/write_failures.h"



namespace kestal {

class NodeList;

// One row as the grid shows it: seven texts in the grid's column order.
struct LogRecord {
    std::string unit;       // "Блок": the unit's name, or "Error!" when no group holds the id
    std::string place;      // "Место": the board's slot
    std::string parameter;  // "Параметр": the parameter's caption
    std::string value;      // "Значение", two digits after the point
    std::string lower;      // "Нижняя граница"
    std::string upper;      // "Верхняя граница"
    std::string time;       // "Время": the time of the poll
};

// The column labels, in order.
inline const std::vector<std::string> kLogColumns{"Блок",           "Место",           "Параметр", "Значение",
                                                  "Нижняя граница", "Верхняя граница", "Время"};
inline constexpr const char* kAllReadingsOk = "OK!";
inline constexpr const char* kNoAnswer = "Нет ответа";
inline constexpr const char* kNotAvailable = "N/A";

// The local time of a poll as the status line and the grid show it: "%d.%m.%y %H:%M".
std::string FormatPollTime(std::time_t when);

// How long a poll took as the status line shows it after the poll's time: seconds with one decimal and
// a decimal comma, "2,3 с" (a negative or not finite duration: "0,0 с").
std::string FormatPollDuration(double seconds);

// A unit's start time (seconds since 1970) as the tree shows it: local "%Y-%m-%d %H:%M:%S", or "N/A"
// for 0 (not known).
std::string FormatStartTime(int64_t startTime);

// A reading, limit or value as the grid shows it: fixed point, two digits after the point.
std::string FormatReading(double value);

// The message after a poll that could not write everything: how many, and the first failure.
std::string WriteFailuresText(const WriteFailures& failures);
// The message after another command (adding or deleting a unit) that could not write all its files.
std::string FilesNotWrittenText(const WriteFailures& failures);

// The rows for a result that `list.Poll()` has just returned, stamped `time`. A reading gives a row
// when its board's limits have a pair for it and the reading lies outside it. A unit of `silentIds`
// (it answered no request of the poll) gives one row of its own instead; its stored failure values
// are no measurements.
std::vector<OutOfLimitRow> OutOfLimitRows(const NodeList& list, const PollResult& result, std::time_t time,
                                          const std::vector<int>& silentIds = {});

// The grid's texts of a row: a silent unit is its name, no slot, "Нет ответа", "N/A", no limits; a
// unit no group holds is named "Error!".
LogRecord GridTexts(const OutOfLimitRow& row);
std::vector<LogRecord> GridTexts(const std::vector<OutOfLimitRow>& rows);

}  // namespace kestal
