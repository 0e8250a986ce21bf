#pragma once
// The values behind a graph's picture, for reading them under the mouse: the steps RRDtool consolidates
// for the span shown (rrd_xport of the same definitions), the step nearest a time, and the line that
// tells it to the operator ("02.12.2026 10:00", then "Входное напряжение, В: 48.2, в норме" ...).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/limit_rules.h"
#include "platform/local_time.h"

namespace kestal {

// One column per parameter shown; row i stands for the step that ends at start + (i + 1) * step, as
// RRDtool stamps its steps. NaN where nothing was stored.
struct GraphValues {
    int64_t start = 0;
    int64_t step = 0;
    std::vector<int> params;     // the columns: positions in the board type's parameters
    std::vector<double> values;  // row by row
    Limits limits;               // one pair per column; (0, 0) where the parameter has none

    size_t Rows() const { return params.empty() ? 0 : values.size() / params.size(); }
};

// One step: when it ends and a value per column.
struct StepReading {
    int64_t time = 0;
    std::vector<double> values;
};

// The step whose time lies nearest `time`; none when there are no rows.
std::optional<StepReading> NearestStep(const GraphValues& values, int64_t time);

// The step's local time ("%d.%m.%Y %H:%M"), then a line per column: its label, its value (or "нет
// данных") and, where the column has limits, "в норме" or "вышло за пределы". `labels` name the columns.
std::string DescribeStep(const StepReading& step, const std::vector<std::string>& labels, const Limits& limits);

// `value` with up to six significant digits and a dot ("48.2", "0.05", "3000").
std::string ShortNumber(double value);

}  // namespace kestal
