/*
 * Decides whether a maintenance period covers a moment, checks the period's times, and turns
 * weekdays and times of day into text and back. OccurrenceEnd counts on the rules
 * MaintenanceTimeProblem checks, so that check belongs before a period is used. ParseTimeSpan cuts
 * at the dash and gives each half to ParseTimeOfDay, while ParseWeekdays passes each name to
 * DayIndex; these readers answer nullopt for bad text and leave the wording of the refusal to
 * separate functions. Nothing is remembered between calls.
 */
#include "model/maintenance_period.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "platform/local_time.h"

namespace kestal {

namespace {

// A name's position in these tables is its bit number in Weekdays, so all four must keep the order
// Monday to Sunday.
constexpr std::array<std::string_view, 7> kLatinDays = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr std::array<std::string_view, 7> kRussianDays = {"пн", "вт", "ср", "чт", "пт", "сб", "вс"};
constexpr std::array<std::string_view, 7> kRussianCapitalDays = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
constexpr std::array<std::string_view, 7> kRussianUpperDays = {"ПН", "ВТ", "СР", "ЧТ", "ПТ", "СБ", "ВС"};

// The bit of a C library weekday (0: Sunday).
Weekdays DayBit(int wday) { return static_cast<Weekdays>(1u << ((wday + 6) % 7)); }

// The result is a view into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Lowering touches ASCII letters alone, so the Russian names are compared in three listed
// spellings; a mixed one such as "пН" is not found.
std::optional<int> DayIndex(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (size_t i = 0; i < kLatinDays.size(); ++i) {
        if (lower == kLatinDays[i] || name == kRussianDays[i] || name == kRussianCapitalDays[i] ||
            name == kRussianUpperDays[i])
            return static_cast<int>(i);
    }
    return std::nullopt;
}

// The local time `minute` minutes after the midnight of the day `plusDays` after the date of `day`.
std::time_t LocalTimeOn(const std::tm& day, int plusDays, int minute) {
    std::tm tm{};
    tm.tm_year = day.tm_year;
    tm.tm_mon = day.tm_mon;
    tm.tm_mday = day.tm_mday + plusDays;
    tm.tm_hour = minute / 60;
    tm.tm_min = minute % 60;
    // A negative flag lets mktime work out daylight saving for that date. It also carries a day
    // past the month's end, so the 31st plus one becomes the 1st.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Bits 0 and 4 with the separator "," give "mon,fri"; no bits give an empty text.
std::string DaysText(Weekdays days, const std::array<std::string_view, 7>& names, std::string_view separator) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!(days & (1u << i))) continue;
        if (!text.empty()) text += separator;
        text += names[i];
    }
    return text;
}

}  // namespace

std::optional<int64_t> OccurrenceEnd(const MaintenancePeriod& period, int64_t at) {
    if (!period.weekly) {
        if (period.from <= at && at < period.to) return period.to;
        return std::nullopt;
    }
    const auto seconds = static_cast<std::time_t>(at);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return std::nullopt;
    // Equal minutes would count here as a whole day; MaintenanceTimeProblem refuses them.
    const bool acrossMidnight = period.endMinute <= period.startMinute;
    // An occurrence lasts less than a day: the one that covers `at` began today or, across midnight,
    // yesterday.
    for (int back = 0; back <= (acrossMidnight ? 1 : 0); ++back) {
        std::tm day{};
        day.tm_year = local.tm_year;
        day.tm_mon = local.tm_mon;
        day.tm_mday = local.tm_mday - back;
        day.tm_hour = 12;  // a time every day has, whatever the clock changes
        day.tm_isdst = -1;
        // This call also fills in tm_wday, which the next test reads, and turns day 0 of a month
        // into the last day of the month before.
        if (std::mktime(&day) == static_cast<std::time_t>(-1)) continue;
        if (!(period.days & DayBit(day.tm_wday))) continue;
        const std::time_t begin = LocalTimeOn(day, 0, period.startMinute);
        const std::time_t end = LocalTimeOn(day, acrossMidnight ? 1 : 0, period.endMinute);
        // For "fri 22:00-02:00" asked on Saturday at 01:00, the first pass finds Saturday's bit
        // unset; the second steps back to Friday, gets Friday 22:00 to Saturday 02:00, and returns
        // that end.
        if (begin <= seconds && seconds < end) return static_cast<int64_t>(end);
    }
    return std::nullopt;
}

std::string MaintenanceTimeProblem(const MaintenancePeriod& period) {
    if (!period.weekly) {
        if (period.to <= period.from) return "Период обслуживания кончается раньше, чем начинается, или тогда же.";
        return {};
    }
    // Weekdays has eight bits for seven days, so a value with bit 7 set is refused too.
    if (period.days == 0 || period.days > 0x7F) return "Не выбран ни один день недели.";
    if (period.startMinute < 0 || period.startMinute >= kMinutesPerDay || period.endMinute < 0 ||
        period.endMinute >= kMinutesPerDay)
        return "Время суток должно лежать между 00:00 и 23:59.";
    if (period.startMinute == period.endMinute) return "Начало и конец обслуживания совпадают.";
    return {};
}

std::optional<Weekdays> ParseWeekdays(const std::string& text) {
    Weekdays days = 0;
    // No days is a valid answer here, distinct from nullopt; MaintenanceTimeProblem is what
    // refuses a weekly period without days.
    if (Trimmed(text).empty()) return days;
    std::string_view rest = text;
    while (true) {
        const size_t comma = rest.find(',');
        // An empty name between or after commas matches no day, so "mon,,fri" and "mon," fail as a
        // whole. A repeated day merely sets its bit again.
        const std::optional<int> day = DayIndex(Trimmed(rest.substr(0, comma)));
        if (!day) return std::nullopt;
        days |= static_cast<Weekdays>(1u << *day);
        if (comma == std::string_view::npos) return days;
        rest.remove_prefix(comma + 1);
    }
}

std::string WeekdaysText(Weekdays days) { return DaysText(days, kLatinDays, ","); }

std::string WeekdaysRussianText(Weekdays days) { return DaysText(days, kRussianDays, ", "); }

std::optional<int> ParseTimeOfDay(const std::string& text) {
    const size_t colon = text.find(':');
    // One or two characters before the colon and exactly two after it: "7:05" passes, "7:5" does
    // not. With the digit check below, stoi can neither throw nor overflow.
    if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() != colon + 3) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != colon && (text[i] < '0' || text[i] > '9')) return std::nullopt;
    }
    const int hour = std::stoi(text.substr(0, colon));
    const int minute = std::stoi(text.substr(colon + 1));
    if (hour > 23 || minute > 59) return std::nullopt;
    return hour * 60 + minute;
}

std::string TimeOfDayText(int minute) {
    char text[8];
    // The remainder by 100 bounds the hour's width, so even "-99:-59" with its terminator fits the
    // eight bytes.
    std::snprintf(text, sizeof text, "%02d:%02d", minute / 60 % 100, minute % 60);
    return text;
}

std::optional<std::pair<int, int>> ParseTimeSpan(const std::string& text) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos) return std::nullopt;
    // "22:00 - 02:00" gives 1320 and 120. The order is not checked, since an end before the start
    // means across midnight.
    const std::optional<int> start = ParseTimeOfDay(std::string(Trimmed(std::string_view(text).substr(0, dash))));
    const std::optional<int> end = ParseTimeOfDay(std::string(Trimmed(std::string_view(text).substr(dash + 1))));
    if (!start || !end) return std::nullopt;
    return std::pair{*start, *end};
}

std::string UnknownWeekdaysText(const std::string& text) {
    return "Не удалось прочитать дни недели «" + text + "»: ожидались mon, tue, wed, thu, fri, sat, sun или " +
           "пн, вт, ср, чт, пт, сб, вс через запятую.";
}

std::string BadTimeSpanText(const std::string& text) {
    return "Не удалось прочитать время «" + text + "»: ожидалось ЧЧ:ММ-ЧЧ:ММ, например 22:00-02:00.";
}

// The time span is joined by an en dash, not the hyphen ParseTimeSpan looks for, so this text is
// for display and not for reading back.
std::string MaintenanceWhenText(const MaintenancePeriod& period) {
    if (!period.weekly) {
        return LocalTimeText(period.from, "%Y-%m-%d %H:%M") + " – " + LocalTimeText(period.to, "%Y-%m-%d %H:%M");
    }
    return WeekdaysRussianText(period.days) + " " + TimeOfDayText(period.startMinute) + "–" +
           TimeOfDayText(period.endMinute);
}

}  // namespace kestal
