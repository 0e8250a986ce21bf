/*
 * Compares a poll's readings with their boards' limits and turns the findings first into data
 * rows, then into the grid's texts. OutOfLimitRows walks the list's units and looks each up in the
 * silent ids and the poll's result; GridTexts formats the rows with the helpers above it. The
 * functions keep no state of their own.
 */
#include "network/out_of_limits.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "network/node_list.h"
#include "model/limit_rules.h"
#include "platform/local_time.h"

namespace kestal {

std::string FormatPollTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    size_t length = std::strftime(text, sizeof text, "%d.%m.%y %H:%M", &local);
    return std::string(text, length);
}

std::string FormatPollDuration(double seconds) {
    // Rounded to whole tenths before splitting, so the carry comes out right: 2.96 gives 30 tenths
    // and "3,0", not "2,10". The finite check comes first because llround has no defined result
    // for infinity or NaN.
    const long long tenths = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * 10) : 0;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " с";
}

std::string FormatStartTime(int64_t startTime) {
    if (startTime == 0) return "N/A";
    return LocalTimeText(startTime, "%Y-%m-%d %H:%M:%S");
}

std::string FormatReading(double value) {
    char text[64];
    // to_chars ignores the locale, so the separator stays a point. A number too long for the
    // buffer, such as 1e100 with its 101 digits before the point, gives an empty text.
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(text, end) : std::string();
}

std::string WriteFailuresText(const WriteFailures& failures) {
    return "Не удалось записать баз данных и файлов: " + std::to_string(failures.count) +
           ". Показания этого опроса сохранены не полностью. Первая ошибка: " + failures.first;
}

std::string FilesNotWrittenText(const WriteFailures& failures) {
    return "Не удалось записать файлов: " + std::to_string(failures.count) + ". Первая ошибка: " + failures.first;
}

std::vector<OutOfLimitRow> OutOfLimitRows(const NodeList& list, const PollResult& result, std::time_t time,
                                          const std::vector<int>& silentIds) {
    std::vector<OutOfLimitRow> rows;
    for (int id : list.UnitIds()) {
        const NodeParam* node = list.FindNode(id);
        const std::string unitName = node ? node->name : std::string();
        // Tested before the result is looked up, so a silent unit gives one row and its stored
        // failure values are not compared with limits.
        if (std::find(silentIds.begin(), silentIds.end(), id) != silentIds.end()) {
            OutOfLimitRow row;
            row.kind = OutOfLimitRow::Kind::SilentUnit;
            row.unitId = id;
            row.unitName = unitName;
            row.time = time;
            rows.push_back(std::move(row));
            continue;
        }
        const auto unit = result.find(id);
        // A unit neither silent nor in the result leaves no row.
        if (unit == result.end()) continue;
        for (const auto& [slot, readings] : unit->second) {
            const Limits bounds = list.GetBounds(id, slot);
            const board_type::BoardType& type = list.GetBoardTypeBySlot(id, slot);
            // Stops at the shorter of the two lists: with five readings and four pairs of limits
            // the fifth reading is not checked. A parameter the board type does not describe still
            // gives a row, with an empty caption.
            for (size_t k = 0; k < readings.size() && k < bounds.size(); ++k) {
                if (!IsOutOfLimits(bounds[k], readings[k])) continue;
                rows.push_back(OutOfLimitRow{OutOfLimitRow::Kind::Reading, id, unitName, slot,
                                             k < type.params.size() ? type.params[k].label : "", readings[k],
                                             bounds[k], time, static_cast<int>(k)});
            }
        }
    }
    return rows;
}

// LogRecord is filled by position, so the order of the texts here must follow its fields and
// kLogColumns. A silent row is handled apart because its slot, value and limits were not filled
// in.
LogRecord GridTexts(const OutOfLimitRow& row) {
    const std::string unit = row.unitName.empty() ? "Error!" : row.unitName;
    const std::string time = FormatPollTime(row.time);
    if (row.kind == OutOfLimitRow::Kind::SilentUnit) return LogRecord{unit, "", kNoAnswer, kNotAvailable, "", "", time};
    return LogRecord{unit,
                     std::to_string(row.slot),
                     row.parameter,
                     FormatReading(row.value),
                     FormatReading(row.limits.first),
                     FormatReading(row.limits.second),
                     time};
}

// Keeps the order and number of the rows, so a text's index is also its row's index.
std::vector<LogRecord> GridTexts(const std::vector<OutOfLimitRow>& rows) {
    std::vector<LogRecord> texts;
    texts.reserve(rows.size());
    for (const OutOfLimitRow& row : rows) texts.push_back(GridTexts(row));
    return texts;
}

}  // namespace kestal
