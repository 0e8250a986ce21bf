/*
 * Converts between picture columns and times, and works out the spans an operator moves to.
 * Dragging, panning and zooming each compute a raw span and pass it through the same holding step,
 * which widens it and keeps it between 1970 and the present. The history keeps the spans left
 * behind as a stack.
 */
#include "model/graph_span.h"

#include <algorithm>
#include <cmath>

namespace kestal {

int64_t TimeAtPixel(const GraphPicture& picture, int x) {
    if (picture.graphWidth <= 0) return picture.graphStart;
    // The width itself is a valid column, so the right edge gives exactly graphEnd. With graphLeft
    // 50, a width of 400 and a period of 86400 seconds, x = 150 is column 100, or 21600 seconds
    // after the start.
    const int column = std::clamp(x - picture.graphLeft, 0, picture.graphWidth);
    const double length = static_cast<double>(picture.graphEnd - picture.graphStart);
    return picture.graphStart + std::llround(length * column / picture.graphWidth);
}

int PixelAtTime(const GraphPicture& picture, int64_t time) {
    const int64_t length = picture.graphEnd - picture.graphStart;
    if (length <= 0) return picture.graphLeft;
    const double share = static_cast<double>(time - picture.graphStart) / static_cast<double>(length);
    return picture.graphLeft + static_cast<int>(std::lround(share * picture.graphWidth));
}

// The order matters: widening can push the end past `now`, and moving back can push the start
// below 0. With `now` 1300, the span 1000 to 1200 widens to 800 to 1400, then moves to 700 to
// 1300.
TimeSpan HeldToPresent(TimeSpan span, int64_t now) {
    if (span.Length() < kShortestSpan) {
        const int64_t middle = span.start + span.Length() / 2;
        span = {middle - kShortestSpan / 2, middle - kShortestSpan / 2 + kShortestSpan};
    }
    if (span.end > now) span = {span.start - (span.end - now), now};
    if (span.start < 0) span = {0, std::min(now, span.end - span.start)};
    return span;
}

TimeSpan SpanBetweenPixels(const GraphPicture& picture, int from, int to, int64_t now) {
    const int64_t a = TimeAtPixel(picture, from);
    const int64_t b = TimeAtPixel(picture, to);
    return HeldToPresent({std::min(a, b), std::max(a, b)}, now);
}

TimeSpan Panned(const TimeSpan& span, int halves, int64_t now) {
    const int64_t shift = span.Length() / 2 * halves;
    return HeldToPresent({span.start + shift, span.end + shift}, now);
}

std::optional<TimeSpan> Zoomed(const TimeSpan& span, bool in, int64_t now) {
    const int64_t length = in ? span.Length() / 2 : span.Length() * 2;
    // A length of 1200 can still be halved to 600; 1199 gives 599 and is refused.
    if (length < kShortestSpan) return std::nullopt;
    const int64_t middle = span.start + span.Length() / 2;
    return HeldToPresent({middle - length / 2, middle - length / 2 + length}, now);
}

bool EndsNow(const TimeSpan& span, int64_t now) { return span.end <= now && now - span.end < kShortestSpan; }

void SpanHistory::GoTo(const TimeSpan& next) {
    // A move that was held back to the span already shown adds nothing to go back to.
    if (next == current_) return;
    before_.push_back(current_);
    current_ = next;
}

bool SpanHistory::Back() {
    if (before_.empty()) return false;
    current_ = before_.back();
    before_.pop_back();
    return true;
}

}  // namespace kestal
