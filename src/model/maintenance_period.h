#pragma once
// A maintenance period: a time of quiet on one unit, a group or the whole network, during which the
// station polls, stores and journals as always and the journal keeps its alarms quiet.
//
// A period is either one-off (from, to: seconds since 1970, `to` after `from`) or weekly: on a set of
// weekdays, from one local time of day to another. A weekly time whose end lies before its start runs
// across midnight into the next day: "fri 22:00-02:00" covers Friday 22:00 to Saturday 02:00, and the
// weekday is the day each occurrence begins on. An occurrence covers its start and not its end.
// Local times go through the C library (localtime_r, mktime), which knows the zone's daylight saving:
// a time of day that a change skips is read as mktime reads it.
//
// Pure values and functions: no files, no station.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace kestal {

struct MaintenanceTarget {
    enum class Kind { Unit, Group, Network };
    Kind kind = Kind::Network;
    int unit = 0;      // Unit: the unit's id
    std::string name;  // Unit: the unit's name when the period was set; Group: the group's name

    static MaintenanceTarget Unit(int id, std::string unitName) { return {Kind::Unit, id, std::move(unitName)}; }
    static MaintenanceTarget Group(std::string group) { return {Kind::Group, 0, std::move(group)}; }
    static MaintenanceTarget Network() { return {}; }
    bool operator==(const MaintenanceTarget&) const = default;
};

// Weekdays as bits: Monday is bit 0, Sunday bit 6.
using Weekdays = uint8_t;
inline constexpr int kMinutesPerDay = 24 * 60;

struct MaintenancePeriod {
    int number = 0;  // given when the period is added; never 0 for a stored period
    MaintenanceTarget target;
    bool weekly = false;
    int64_t from = 0;  // one-off: the start and the end, seconds since 1970
    int64_t to = 0;
    Weekdays days = 0;    // weekly: the days an occurrence begins on
    int startMinute = 0;  // weekly: local minutes after midnight, 0..1439
    int endMinute = 0;
    std::string comment;
    std::string by;  // the login name of who set it
};

// The end of the occurrence of `period` that covers `at` (seconds since 1970); none when none does.
std::optional<int64_t> OccurrenceEnd(const MaintenancePeriod& period, int64_t at);
inline bool Covers(const MaintenancePeriod& period, int64_t at) { return OccurrenceEnd(period, at).has_value(); }

// What makes the period's times unusable, a sentence for the operator; "" when nothing does. The
// target is not checked: only a station knows its units and groups.
std::string MaintenanceTimeProblem(const MaintenancePeriod& period);

// "mon,fri" (also "пн,пт"; blanks around a name ignored, any case of the Latin names) as bits; none when
// a name is unknown. An empty text gives no days.
std::optional<Weekdays> ParseWeekdays(const std::string& text);
// "mon,fri": the days in week order.
std::string WeekdaysText(Weekdays days);
// "пн, пт": the same for the windows.
std::string WeekdaysRussianText(Weekdays days);
// "HH:MM" (H 0..23, M 0..59, the hour in one or two digits) as minutes after midnight.
std::optional<int> ParseTimeOfDay(const std::string& text);
std::string TimeOfDayText(int minute);
// "22:00-02:00" as start and end minutes.
std::optional<std::pair<int, int>> ParseTimeSpan(const std::string& text);

// The refusals' sentences, shared by whoever reads what the operator typed.
std::string UnknownWeekdaysText(const std::string& text);
std::string BadTimeSpanText(const std::string& text);

// How the period runs, for a list: "2024-05-01 22:00 – 2024-05-02 02:00" or "пт 22:00–02:00".
std::string MaintenanceWhenText(const MaintenancePeriod& period);

}  // namespace kestal
