// The span a graph shows: pixels of the picture to times by RRDtool's figures of its plot area, and the
// operator's moves over time, never past the present.
#include <gtest/gtest.h>

#include "model/graph_span.h"

namespace kestal {
namespace {

constexpr int64_t kNow = 1797397200;
constexpr int64_t kDay = 86400;

// The plot area rrd_graph_v reported for a day's graph of 700 x 500: graph_left 67, graph_width 700.
GraphPicture DayPicture(int64_t end = kNow) {
    GraphPicture picture;
    picture.graphLeft = 67;
    picture.graphTop = 43;
    picture.graphWidth = 700;
    picture.graphHeight = 500;
    picture.graphStart = end - kDay;
    picture.graphEnd = end;
    return picture;
}

TEST(GraphSpan, PixelsAreTimesOfThePlotArea) {
    const GraphPicture day = DayPicture();
    struct Case { int column; int64_t time; };
    const Case cases[] = {
        {67, kNow - kDay},                // the plot's left edge: graph_start
        {767, kNow},                      // its right edge: graph_end
        {417, kNow - kDay / 2},           // the middle
        {68, kNow - kDay + 123},          // one column: 86400 / 700 = 123.4 seconds
        {0, kNow - kDay},                 // left of the plot: held to its edge
        {900, kNow},                      // right of it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeAtPixel(day, c.column), c.time) << c.column;
        if (c.column >= 67 && c.column <= 767) {
            EXPECT_EQ(PixelAtTime(day, c.time), c.column) << c.column;
        }
    }
    // A picture without a plot area maps everything to its start.
    EXPECT_EQ(TimeAtPixel(GraphPicture{}, 100), 0);
}

TEST(GraphSpan, DraggedSpansZoomsAndMovesStayWithinThePresent) {
    const GraphPicture day = DayPicture();
    const TimeSpan shown{kNow - kDay, kNow};
    const TimeSpan yesterday{kNow - 3 * kDay, kNow - 2 * kDay};
    struct Case { const char* what; TimeSpan got; TimeSpan expected; };
    const Case cases[] = {
        {"a drag left to right", SpanBetweenPixels(day, 242, 592, kNow), {kNow - 64800, kNow - 21600}},
        {"a drag right to left", SpanBetweenPixels(day, 592, 242, kNow), {kNow - 64800, kNow - 21600}},
        {"a drag out of the plot", SpanBetweenPixels(day, 700, 2000, kNow), {kNow - 8270, kNow}},
        {"a drag shorter than a step", SpanBetweenPixels(day, 400, 402, kNow), {kNow - 45475, kNow - 44875}},
        {"back by half", Panned(shown, -1, kNow), {kNow - 36 * 3600, kNow - 12 * 3600}},
        {"forward from the present: held", Panned(shown, 1, kNow), shown},
        {"forward past the present: held to it", Panned({kNow - 2 * kDay, kNow - kDay / 2}, 1, kNow),
         {kNow - 36 * 3600, kNow}},
        {"forward in the past", Panned(yesterday, 1, kNow), {kNow - 5 * kDay / 2, kNow - 3 * kDay / 2}},
        {"zoomed in around the middle", *Zoomed(shown, true, kNow), {kNow - 18 * 3600, kNow - 6 * 3600}},
        {"zoomed out at the present: held", *Zoomed(shown, false, kNow), {kNow - 2 * kDay, kNow}},
        {"zoomed out in the past", *Zoomed(yesterday, false, kNow), {kNow - 7 * kDay / 2, kNow - 3 * kDay / 2}},
        {"zoomed out beyond 1970", *Zoomed({0, 1000000}, false, kNow), {0, 2000000}},
        {"a future span", HeldToPresent({kNow + 100, kNow + 700}, kNow), {kNow - 600, kNow}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.start, c.expected.start) << c.what;
        EXPECT_EQ(c.got.end, c.expected.end) << c.what;
        EXPECT_LE(c.got.end, kNow) << c.what;
        EXPECT_GE(c.got.Length(), kShortestSpan) << c.what;
    }
    // Zooming in below one step is refused.
    EXPECT_FALSE(Zoomed({kNow - 1000, kNow}, true, kNow));
    EXPECT_TRUE(Zoomed({kNow - 1200, kNow}, true, kNow));
}

TEST(GraphSpan, AGraphFollowsThePresentWhileItsSpanEndsNow) {
    struct Case { int64_t end; bool follows; };
    const Case cases[] = {{kNow, true}, {kNow - 599, true}, {kNow - 600, false}, {kNow + 1, false}};
    for (const Case& c : cases) EXPECT_EQ(EndsNow({c.end - 3600, c.end}, kNow), c.follows) << kNow - c.end;
}

TEST(GraphSpan, HistoryGoesBackSpanBySpan) {
    SpanHistory spans({1000, 5000});
    EXPECT_FALSE(spans.CanGoBack());
    EXPECT_FALSE(spans.Back());
    spans.GoTo({2000, 3000});
    spans.GoTo({2000, 3000});  // the same span again is no new step
    spans.GoTo({2500, 3000});
    spans.Replace({2600, 3100});  // following the present: no step back to the span replaced
    ASSERT_TRUE(spans.Back());
    EXPECT_EQ(spans.Current(), (TimeSpan{2000, 3000}));
    ASSERT_TRUE(spans.Back());
    EXPECT_EQ(spans.Current(), (TimeSpan{1000, 5000}));
    EXPECT_FALSE(spans.CanGoBack());
}

}  // namespace
}  // namespace kestal
