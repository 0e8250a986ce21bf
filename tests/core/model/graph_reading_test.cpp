// Reading a graph's values under the mouse: the step nearest a time and the line that tells it. Times
// are local, in the zone the tests pin (Europe/Moscow).
#include <gtest/gtest.h>

#include <cmath>

#include "model/graph_reading.h"

namespace kestal {
namespace {

constexpr int64_t kStart = 1797310800;  // 15.12.2026 08:00 in Moscow

// Three hourly steps of two columns, the second unknown in the middle step; the first column has
// limits (10, 20), the second none.
GraphValues ThreeHours() {
    GraphValues values;
    values.start = kStart;
    values.step = 3600;
    values.params = {3, 0};
    values.values = {12.5, 7, 25, std::nan(""), 10, 3000};
    values.limits = {{10, 20}, {0, 0}};
    return values;
}

TEST(GraphReading, TheNearestStepIsTheOneStampedNearest) {
    // Steps are stamped at their ends: 09:00, 10:00, 11:00.
    struct Case { int64_t time; int64_t stamped; double first; };
    const Case cases[] = {
        {kStart, kStart + 3600, 12.5},             // before the first stamp: the first step
        {kStart + 5399, kStart + 3600, 12.5},      // nearer 09:00
        {kStart + 5401, kStart + 7200, 25},        // nearer 10:00
        {kStart + 10800, kStart + 10800, 10},      // exactly 11:00
        {kStart + 99999, kStart + 10800, 10},      // after the last: the last step
    };
    for (const Case& c : cases) {
        const std::optional<StepReading> step = NearestStep(ThreeHours(), c.time);
        ASSERT_TRUE(step) << c.time;
        EXPECT_EQ(step->time, c.stamped) << c.time - kStart;
        ASSERT_EQ(step->values.size(), 2u);
        EXPECT_EQ(step->values[0], c.first) << c.time - kStart;
    }
    EXPECT_FALSE(NearestStep(GraphValues{}, kStart));
}

TEST(GraphReading, TheLineTellsTimeValuesAndLimits) {
    const std::vector<std::string> labels = {"Температура, °C", "Вентилятор, об/мин"};
    struct Case { int64_t time; std::string text; };
    const Case cases[] = {
        {kStart + 3600, "15.12.2026 09:00\nТемпература, °C: 12.5, в норме\nВентилятор, об/мин: 7"},
        {kStart + 7200, "15.12.2026 10:00\nТемпература, °C: 25, вышло за пределы\nВентилятор, об/мин: нет данных"},
        {kStart + 10800, "15.12.2026 11:00\nТемпература, °C: 10, в норме\nВентилятор, об/мин: 3000"},
    };
    const GraphValues values = ThreeHours();
    for (const Case& c : cases)
        EXPECT_EQ(DescribeStep(*NearestStep(values, c.time), labels, values.limits), c.text);
}

TEST(GraphReading, NumbersAreShortWithADot) {
    struct Case { double value; const char* text; };
    const Case cases[] = {{48.2, "48.2"}, {0.05, "0.05"}, {3000, "3000"}, {-5.5, "-5.5"},
                          {59.912986, "59.913"}, {1e9, "1e+09"}};
    for (const Case& c : cases) EXPECT_EQ(ShortNumber(c.value), c.text);
}

}  // namespace
}  // namespace kestal
