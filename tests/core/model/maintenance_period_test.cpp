// Maintenance periods: which moments an occurrence covers and when it ends, one-off and weekly, across
// midnight and across a change of the clock, and the texts the operator types.
#include "model/maintenance_period.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/local_time.h"

namespace kestal {
namespace {

// Sets the local zone for one case and puts back the one the tests run in.
class ZoneForCase {
public:
    // Must be a named local declared before any local time is read or written in the test: the
    // zone belongs to the whole process and lasts only as long as this object.
    explicit ZoneForCase(const char* zone) {
        // Copied into a string before setenv() runs, since the pointer from getenv() may not
        // survive a change of the variable.
        if (const char* before = std::getenv("TZ")) before_ = before;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Runs also when an ASSERT leaves the test early, so a failed Berlin case does not pass its
    // zone on to the next test. tzset() makes the C library take up the restored value.
    ~ZoneForCase() {
        ::setenv("TZ", before_.c_str(), 1);
        ::tzset();
    }

private:
    // Stands when TZ was not set at all; the destructor then leaves TZ set to this zone rather
    // than unset.
    std::string before_ = "Europe/Moscow";
};

// Reads the text in the zone in force at the call, so the same text gives different seconds under
// Moscow and Berlin. Unreadable text fails the test but does not stop it; the time is then 0.
int64_t Local(const std::string& text) {
    const std::optional<int64_t> time = ParseLocalTimeText(text);
    EXPECT_TRUE(time) << text;
    return time.value_or(0);
}

// `from` belongs to the period and `to` does not: 22:00 to 02:00 covers 01:59:59 but no longer
// 02:00:00.
MaintenancePeriod Once(const std::string& from, const std::string& to) {
    MaintenancePeriod period;
    period.from = Local(from);
    period.to = Local(to);
    return period;
}

// "fri" with "22:00-02:00" becomes days 0x10, startMinute 1320 and endMinute 120. An end below the
// start means the occurrence runs into the next morning, and the day named is the one it begins
// on. Malformed text makes value() throw, which fails the test.
MaintenancePeriod Weekly(const std::string& days, const std::string& span) {
    MaintenancePeriod period;
    period.weekly = true;
    period.days = ParseWeekdays(days).value();
    const std::pair<int, int> minutes = ParseTimeSpan(span).value();
    period.startMinute = minutes.first;
    period.endMinute = minutes.second;
    return period;
}

// Times are kept as text because the table is built before any case has set its zone; they are
// turned into seconds only inside the test.
struct CoverCase {
    const char* name;
    const char* zone;
    bool weekly;
    const char* first;   // one-off: from; weekly: the days
    const char* second;  // one-off: to; weekly: the times of day
    const char* at;
    const char* end;  // the end of the occurrence covering `at`; "" when none covers it
};
// googletest finds this by the argument's type and prints the case's name instead of its bytes.
void PrintTo(const CoverCase& c, std::ostream* out) { *out << c.name; }

class MaintenanceCovers : public ::testing::TestWithParam<CoverCase> {};

TEST_P(MaintenanceCovers, FindsTheOccurrenceAndItsEnd) {
    const CoverCase& c = GetParam();
    // Comes before Once() and Local(), which read their texts in this zone.
    ZoneForCase zone(c.zone);
    const MaintenancePeriod period = c.weekly ? Weekly(c.first, c.second) : Once(c.first, c.second);
    const std::optional<int64_t> end = OccurrenceEnd(period, Local(c.at));
    if (std::string(c.end).empty()) {
        EXPECT_FALSE(end) << LocalTimeText(end.value_or(0), "%F %T");
        EXPECT_FALSE(Covers(period, Local(c.at)));
    } else {
        // An ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE(end);
        // The zone's abbreviation is compared too, because the hour alone can be ambiguous: when
        // clocks go back, 02:30 happens twice, and only CET or CEST tells which side of the change
        // a time lies on.
        EXPECT_EQ(LocalTimeText(*end, "%F %T %Z"), c.end);
    }
}

// 2024-05-03 is a Friday. Berlin moves its clocks on 2024-03-31 (02:00 to 03:00) and on 2024-10-27
// (03:00 back to 02:00), both Sundays.
INSTANTIATE_TEST_SUITE_P(
    Table, MaintenanceCovers,
    ::testing::Values(
        CoverCase{"OnceBeforeItsStart", "Europe/Moscow", false, "2024-05-01 22:00", "2024-05-02 02:00",
                  "2024-05-01 21:59:59", ""},
        CoverCase{"OnceAtItsStart", "Europe/Moscow", false, "2024-05-01 22:00", "2024-05-02 02:00",
                  "2024-05-01 22:00", "2024-05-02 02:00:00 MSK"},
        CoverCase{"OnceInside", "Europe/Moscow", false, "2024-05-01 22:00", "2024-05-02 02:00", "2024-05-02 01:59:59",
                  "2024-05-02 02:00:00 MSK"},
        CoverCase{"OnceAtItsEnd", "Europe/Moscow", false, "2024-05-01 22:00", "2024-05-02 02:00", "2024-05-02 02:00",
                  ""},
        CoverCase{"WeeklyOnItsDay", "Europe/Moscow", true, "mon,wed", "09:00-17:00", "2024-05-08 12:00",
                  "2024-05-08 17:00:00 MSK"},
        CoverCase{"WeeklyOnAnotherDay", "Europe/Moscow", true, "mon,wed", "09:00-17:00", "2024-05-07 12:00", ""},
        CoverCase{"WeeklyAtItsEnd", "Europe/Moscow", true, "mon,wed", "09:00-17:00", "2024-05-06 17:00", ""},
        CoverCase{"WeeklyBeforeItsTime", "Europe/Moscow", true, "mon,wed", "09:00-17:00", "2024-05-06 08:59", ""},
        CoverCase{"AcrossMidnightBeforeIt", "Europe/Moscow", true, "fri", "22:00-02:00", "2024-05-03 23:30",
                  "2024-05-04 02:00:00 MSK"},
        CoverCase{"AcrossMidnightAfterIt", "Europe/Moscow", true, "fri", "22:00-02:00", "2024-05-04 01:30",
                  "2024-05-04 02:00:00 MSK"},
        CoverCase{"AcrossMidnightNextEvening", "Europe/Moscow", true, "fri", "22:00-02:00", "2024-05-04 22:30", ""},
        CoverCase{"AcrossMidnightDayBefore", "Europe/Moscow", true, "fri", "22:00-02:00", "2024-05-02 23:30", ""},
        CoverCase{"AcrossMidnightMorningOfItsDay", "Europe/Moscow", true, "fri", "22:00-02:00", "2024-05-03 01:30",
                  ""},
        CoverCase{"RussianDayNames", "Europe/Moscow", true, "Пт", "22:00-02:00", "2024-05-04 00:10",
                  "2024-05-04 02:00:00 MSK"},
        CoverCase{"ClocksForwardInside", "Europe/Berlin", true, "sat", "22:00-04:00", "2024-03-31 03:30",
                  "2024-03-31 04:00:00 CEST"},
        CoverCase{"ClocksForwardBeforeTheChange", "Europe/Berlin", true, "sat", "22:00-04:00", "2024-03-31 01:30",
                  "2024-03-31 04:00:00 CEST"},
        CoverCase{"ClocksForwardAfterItsEnd", "Europe/Berlin", true, "sat", "22:00-04:00", "2024-03-31 04:00", ""},
        CoverCase{"ClocksBackInside", "Europe/Berlin", true, "sat", "23:00-03:00", "2024-10-27 02:30",
                  "2024-10-27 03:00:00 CET"},
        CoverCase{"ClocksBackAfterItsEnd", "Europe/Berlin", true, "sat", "23:00-03:00", "2024-10-27 03:00", ""}));

TEST(MaintenanceCovers, AnOccurrenceAcrossAChangeOfTheClockLastsWhatTheWallClockSays) {
    ZoneForCase zone("Europe/Berlin");
    // Saturday 22:00 CET to Sunday 04:00 CEST: five hours, not six.
    const MaintenancePeriod period = Weekly("sat", "22:00-04:00");
    // One second before the start, to pin the first covered second exactly.
    EXPECT_FALSE(Covers(period, Local("2024-03-30 22:00") - 1));
    EXPECT_TRUE(Covers(period, Local("2024-03-30 22:00")));
    // 22:00 CET is 21:00 UTC and 04:00 CEST is 02:00 UTC, 18000 seconds apart. Adding the nominal
    // 360 minutes to the start would end the occurrence at 05:00 CEST.
    EXPECT_EQ(OccurrenceEnd(period, Local("2024-03-30 22:00")).value() - Local("2024-03-30 22:00"), 5 * 3600);
}

// Holds a finished period, unlike CoverCase: its plain seconds and minutes of the day do not
// depend on a zone, so they can be built along with the table.
struct ProblemCase {
    const char* name;
    MaintenancePeriod period;
    bool refused;
};
void PrintTo(const ProblemCase& c, std::ostream* out) { *out << c.name; }

// Takes raw numbers so that values such as minute 1440 reach the check without passing through the
// text parser. Day 1 is the lowest bit, Monday.
MaintenancePeriod WeeklyMinutes(Weekdays days, int start, int end) {
    MaintenancePeriod period;
    period.weekly = true;
    period.days = days;
    period.startMinute = start;
    period.endMinute = end;
    return period;
}

MaintenancePeriod OnceSeconds(int64_t from, int64_t to) {
    MaintenancePeriod period;
    period.from = from;
    period.to = to;
    return period;
}

class MaintenanceTimes : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(MaintenanceTimes, RefusesWhatCannotRun) {
    const ProblemCase& c = GetParam();
    // An empty text means the period can run. The text is also streamed, so a period refused by
    // mistake shows the reason given.
    EXPECT_EQ(!MaintenanceTimeProblem(c.period).empty(), c.refused) << MaintenanceTimeProblem(c.period);
}

// An end before the start is refused for a one-off period but accepted for a weekly one, where
// 1320 to 120 crosses midnight. Equal ends are refused in both. Minutes of the day stop at 1439,
// so 1440 is out of range.
INSTANTIATE_TEST_SUITE_P(Table, MaintenanceTimes,
                         ::testing::Values(ProblemCase{"OnceForward", OnceSeconds(100, 200), false},
                                           ProblemCase{"OnceEndingWhenItBegins", OnceSeconds(100, 100), true},
                                           ProblemCase{"OnceEndingBeforeItBegins", OnceSeconds(200, 100), true},
                                           ProblemCase{"WeeklyAcrossMidnight", WeeklyMinutes(1, 1320, 120), false},
                                           ProblemCase{"WeeklyWithoutDays", WeeklyMinutes(0, 60, 120), true},
                                           ProblemCase{"WeeklyStartIsEnd", WeeklyMinutes(1, 60, 60), true},
                                           ProblemCase{"WeeklyPastMidnight", WeeklyMinutes(1, 60, 1440), true}));

TEST(MaintenanceTexts, ReadsDaysAndTimesAsTyped) {
    // One bit a day from Monday: mon is 0x01 and fri is 0x10, together 0x11.
    EXPECT_EQ(ParseWeekdays("mon,fri"), Weekdays{0x11});
    // Spaces around a name, letter case and a mix of both languages are accepted: sun 0x40 and пн
    // 0x01.
    EXPECT_EQ(ParseWeekdays(" Sun , пн "), Weekdays{0x41});
    EXPECT_EQ(ParseWeekdays("ВС"), Weekdays{0x40});
    // Empty text reads as a set without days, not as an error; it is MaintenanceTimeProblem() that
    // refuses a weekly period with no days. An empty item between commas is an error.
    EXPECT_EQ(ParseWeekdays(""), Weekdays{0});
    EXPECT_FALSE(ParseWeekdays("mon,,fri"));
    EXPECT_FALSE(ParseWeekdays("monday"));
    // Days are written from Monday on, whatever order they were typed in. The English form has no
    // space after the comma and the Russian one has.
    EXPECT_EQ(WeekdaysText(0x41), "mon,sun");
    EXPECT_EQ(WeekdaysRussianText(0x41), "пн, вс");

    // Minutes since midnight: 22 * 60 = 1320 and 2 * 60 = 120. An end before the start is not an
    // error here.
    EXPECT_EQ(ParseTimeSpan("22:00-02:00"), (std::pair{1320, 120}));
    // The hour may have one digit and the dash may have spaces around it: 7 * 60 + 5 = 425. 23:59
    // is the last minute, 1439.
    EXPECT_EQ(ParseTimeSpan("7:05 - 23:59"), (std::pair{425, 1439}));
    // Minutes need two digits, unlike hours, so "22:0" is refused; so are hour 24, minute 60 and a
    // missing half.
    for (const char* bad : {"24:00-01:00", "22:60-01:00", "22-02", "22:00", "22:00-", "22:0-02:00", "a2:00-02:00"})
        EXPECT_FALSE(ParseTimeSpan(bad)) << bad;
    // The hour is padded on the way out, so "7:05" comes back as "07:05".
    EXPECT_EQ(TimeOfDayText(425), "07:05");
}

}  // namespace
}  // namespace kestal
