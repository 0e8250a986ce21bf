#pragma once
// The span of time a graph shows, and how the operator moves over it: a span dragged across the
// picture, moved by half its length, zoomed in or out around its middle, and the spans gone before.
//
// Pixels become times through the plot area RRDtool reports for the picture it drew (graph_left,
// graph_width, graph_start, graph_end of rrd_graph_v, kept in GraphPicture): its columns from graphLeft
// to graphLeft + graphWidth stand for the times graphStart to graphEnd.
//
// Every span handed out lies within what can be drawn: not before 1970, not after the present, never
// shorter than one step of the databases. A move that would end after the present is held back to end
// at the present, keeping its length, so that RRDtool is never asked for a future it would refuse.
#include <cstdint>
#include <optional>
#include <vector>

#include "model/history.h"

namespace kestal {

struct TimeSpan {
    int64_t start = 0;  // seconds since 1970
    int64_t end = 0;

    int64_t Length() const { return end - start; }
    bool operator==(const TimeSpan&) const = default;
};

// One step of the station's databases: a graph shorter than that would show no line.
inline constexpr int64_t kShortestSpan = 600;

// The time at column `x` of the picture, held to the plot area's ends.
int64_t TimeAtPixel(const GraphPicture& picture, int x);
// The column of time `time` (outside the plot area for a time outside its span).
int PixelAtTime(const GraphPicture& picture, int64_t time);

// `span` held to [1970, now] and widened around its middle to kShortestSpan where shorter; a span
// ending after `now` is moved back to end at `now`, keeping its length as far as 1970 allows.
TimeSpan HeldToPresent(TimeSpan span, int64_t now);

// The span between columns `from` and `to` of the picture (in either order), held to the present.
TimeSpan SpanBetweenPixels(const GraphPicture& picture, int from, int to, int64_t now);
// `span` moved by `halves` halves of its length (later when positive), held to the present.
TimeSpan Panned(const TimeSpan& span, int halves, int64_t now);
// `span` halved (in) or doubled (out) around its middle, held to the present; none when zooming in
// would make it shorter than kShortestSpan.
std::optional<TimeSpan> Zoomed(const TimeSpan& span, bool in, int64_t now);

// True when `span` ends at the present (within one step of `now`): such a graph follows the present.
bool EndsNow(const TimeSpan& span, int64_t now);

// The span shown and those shown before it, for going back.
class SpanHistory {
public:
    explicit SpanHistory(TimeSpan first) : current_(first) {}

    const TimeSpan& Current() const { return current_; }
    // Shows `next`; the span shown until now is the one to go back to.
    void GoTo(const TimeSpan& next);
    // Replaces the span shown without a way back to it (a graph following the present).
    void Replace(const TimeSpan& next) { current_ = next; }
    bool CanGoBack() const { return !before_.empty(); }
    // Returns to the span shown before; false when there is none.
    bool Back();

private:
    TimeSpan current_;
    std::vector<TimeSpan> before_;
};

}  // namespace kestal
