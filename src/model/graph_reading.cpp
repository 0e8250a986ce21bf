/*
 * Finds the stored step behind a point in time and puts it into words. The values lie in one flat
 * array, row after row, with a column per parameter; a step is copied out as one row, and its
 * columns are then matched by position with labels and limits.
 */
#include "model/graph_reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

namespace kestal {

std::optional<StepReading> NearestStep(const GraphValues& values, int64_t time) {
    const size_t rows = values.Rows();
    if (rows == 0 || values.step <= 0) return std::nullopt;
    // Row i is stamped start + (i + 1) * step.
    const double position = static_cast<double>(time - values.start) / static_cast<double>(values.step) - 1;
    // Clamped while still a double, since a negative position cannot be converted to size_t; times
    // outside the data take the first or last row. With start 0 and step 600, time 1500 gives
    // position 1.5, rounded to row 2, which is stamped 1800.
    const auto row = static_cast<size_t>(std::clamp<double>(std::round(position), 0, static_cast<double>(rows - 1)));
    StepReading reading;
    reading.time = values.start + static_cast<int64_t>(row + 1) * values.step;
    const size_t columns = values.params.size();
    reading.values.assign(values.values.begin() + static_cast<ptrdiff_t>(row * columns),
                          values.values.begin() + static_cast<ptrdiff_t>((row + 1) * columns));
    return reading;
}

std::string ShortNumber(double value) {
    char text[64];
    // to_chars ignores the locale, so the decimal separator stays a dot. Large values turn to an
    // exponent: 1234567 becomes "1.23457e+06".
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return ec == std::errc{} ? std::string(text, end) : std::string("?");
}

std::string DescribeStep(const StepReading& step, const std::vector<std::string>& labels, const Limits& limits) {
    std::string text = LocalTimeText(step.time, "%d.%m.%Y %H:%M");
    for (size_t i = 0; i < step.values.size(); ++i) {
        const double value = step.values[i];
        // Labels and limits may be shorter than the row: a missing label leaves the name empty, a
        // missing pair leaves out the verdict.
        text += "\n" + (i < labels.size() ? labels[i] : std::string()) + ": ";
        if (std::isnan(value)) {
            text += "нет данных";
            continue;
        }
        text += ShortNumber(value);
        if (i < limits.size() && HasLimits(limits[i]))
            text += IsOutOfLimits(limits[i], value) ? ", вышло за пределы" : ", в норме";
    }
    return text;
}

}  // namespace kestal
