#include "network/out_of_limits.h"

#include <algorithm>
#include <charconv>

#include "network/node_list.h"
#include "model/limit_rules.h"

namespace kestal {

std::string FormatPollTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    size_t length = std::strftime(text, sizeof text, "%d.%m.%y %H:%M", &local);
    return std::string(text, length);
}

std::string FormatStartTime(int64_t startTime) {
    if (startTime == 0) return "N/A";
    const std::time_t when = static_cast<std::time_t>(startTime);
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local));
}

std::string FormatReading(double value) {
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(text, end) : std::string();
}

std::string WriteFailuresText(const WriteFailures& failures) {
    return "Не удалось записать баз данных и файлов: " + std::to_string(failures.count) +
           ". Показания этого опроса сохранены не полностью. Первая ошибка: " + failures.first;
}

std::vector<LogRecord> OutOfLimitRecords(const NodeList& list, const PollResult& result, const std::string& time,
                                         const std::vector<int>& silentIds) {
    std::vector<LogRecord> records;
    for (int id : list.UnitIds()) {
        const NodeParam* node = list.FindNode(id);
        const std::string unitName = node ? node->name : "Error!";
        if (std::find(silentIds.begin(), silentIds.end(), id) != silentIds.end()) {
            records.push_back(LogRecord{unitName, "", kNoAnswer, kNotAvailable, "", "", time});
            continue;
        }
        const auto unit = result.find(id);
        if (unit == result.end()) continue;
        for (const auto& [slot, readings] : unit->second) {
            const Limits bounds = list.GetBounds(id, slot);
            const board_type::BoardType& type = list.GetBoardTypeBySlot(id, slot);
            for (size_t k = 0; k < readings.size() && k < bounds.size(); ++k) {
                if (!IsOutOfLimits(bounds[k], readings[k])) continue;
                LogRecord record;
                record.unit = unitName;
                record.place = std::to_string(slot);
                record.parameter = k < type.params.size() ? type.params[k].label : "";
                record.value = FormatReading(readings[k]);
                record.lower = FormatReading(bounds[k].first);
                record.upper = FormatReading(bounds[k].second);
                record.time = time;
                records.push_back(std::move(record));
            }
        }
    }
    return records;
}

}  // namespace kestal
