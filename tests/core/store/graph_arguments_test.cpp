// RRDtool's argument vectors for what a graph shows around the plain picture: a title, the limit
// lines, the comparison with the period before, several parameters, the dark desktop's colours, SVG.
#include <gtest/gtest.h>

#include "core/store/store_test_support.h"
#include "store/board_graph.h"

namespace kestal::testing {
namespace {

constexpr int64_t kStart = 1797310800;
// One second over an hour. All the full argument lists below expect the same grid, so changing
// this span may change the grid they must name.
constexpr int64_t kEnd = kStart + 3601;  // the hour grid

using Args = std::vector<std::string>;

// Keeps the order of the parts. The lists are compared element by element, so an option in another
// position fails a test even if RRDtool would accept it.
Args Join(std::initializer_list<Args> parts) {
    Args all;
    for (const Args& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The arguments every picture starts with. The first stands where a command line has its program
// name, and an empty label means no --vertical-label at all.
Args Head(bool svg, const std::string& label) {
    Args head = {"rrdgraph", "/p.png"};
    if (svg) head.push_back("--imgformat=SVG");
    if (!label.empty()) head.push_back("--vertical-label=" + label);
    return Join({head, {"--start=" + std::to_string(kStart), "--end=" + std::to_string(kEnd), "--width=700",
                        "--height=500"}});
}

// The limit lines of `n` for (-5.5, 7), their legends after `prefix`.
Args LimitLines(const std::string& n, const std::string& prefix, const char* lower, const char* upper) {
    // LIMIT keeps a value inside the range, ends included, and makes it unknown outside. The reach
    // is the larger of the data's span and a quarter of its largest absolute value. For data from
    // 2 to 6 it is max(4, 1.5) = 4, so the range is -2 to 10: the limit 7 is kept and -5.5 becomes
    // unknown. A LINE1 without colour is invisible but counts for the vertical scale, which an
    // HRULE does not, so only a near limit stretches the picture.
    const std::string near = ",chosen_min,limit_reach,-,chosen_max,limit_reach,+,LIMIT";
    return {"VDEF:chosen_min=" + n + ",MINIMUM",
            "VDEF:chosen_max=" + n + ",MAXIMUM",
            "CDEF:limit_reach=" + n + ",POP,chosen_max,chosen_min,-,chosen_min,ABS,chosen_max,ABS,MAX,0.25,*,MAX",
            "CDEF:limit_lower=" + n + ",POP,-5.500000" + near,
            "LINE1:limit_lower",
            "HRULE:-5.500000#FF8C00:" + prefix + lower + " -5.5:dashes",
            "CDEF:limit_upper=" + n + ",POP,7.000000" + near,
            "LINE1:limit_upper",
            "HRULE:7.000000#FF8C00:" + prefix + upper + " 7:dashes"};
}

// Compares whole argument lists, so both the content and the order of the options are fixed. A
// board in slot 3 under the given folder reads from 3.rrd there.
TEST(GraphOptionsArguments, AddToThePlainPictureWhatTheyName) {
    TestCatalogue catalogue;
    catalogue.types[0].params[0].label = "Температура, °C";
    catalogue.types[0].params[1].label = "Напряжение: вход, В";
    catalogue.types[0].params[2].label = "Приём\\n, дБм";
    const BoardDb board(3, catalogue.alpha(), "/st/rrd/u");
    const std::string label = "Напряжение: вход, В";
    const Args defVolt = {"DEF:volt=/st/rrd/u/3.rrd:volt:AVERAGE"};
    const Args blue = {"LINE1:volt#000EE6:volt"};
    const Args grid = {"--x-grid=HOUR:1:HOUR:4:HOUR:4:0:%H:%M"};
    // Splits one curve in two by making the other part unknown. A reading of 8 fails the test
    // against 7, so it is unknown in "right" and comes through in "wrong"; a reading of 5 does the
    // reverse.
    const Args twoColours = {
        "CDEF:right=volt,-5.500000,GE,volt,UNKN,IF,7.000000,LE,volt,UNKN,IF,UN,UNKN,volt,IF",
        "CDEF:wrong=right,UN,volt,UNKN,IF", "LINE1:right#0CFF00:volt в норме", "LINE2:wrong#FF0000:volt вышло за пределы"};
    // Indexed by parameter, so only the middle pair concerns volt. The pair for temp is there to
    // show that it is not picked up by mistake.
    const Limits limited = {{1, 2}, {-5.5, 7}, {0, 0}};

    struct Case {
        const char* what;
        GraphOptions options;
        Limits limits;
        Args expected;
    };
    // The first index in params is the chosen parameter, whose limits and comparison are drawn.
    // With {1, 0, 2} that is volt, although the curves themselves come out in catalogue order:
    // temp, volt, rx. With several curves there is no axis label and no split into two colours;
    // the legends carry the labels instead, with colons escaped.
    auto with = [](std::vector<int> params, auto change) {
        GraphOptions options;
        options.params = std::move(params);
        change(options);
        return options;
    };
    const Case cases[] = {
        {"the plain picture", PlainGraph(1), limited, Join({Head(false, label), defVolt, twoColours, grid})},
        {"a title, its backslash made harmless", with({1}, [](GraphOptions& o) { o.title = "Узел: 1\\n"; }), {},
         Join({Head(false, label), {"--title=Узел: 1\u2216n"}, defVolt, blue, grid})},
        {"the limit lines", with({1}, [](GraphOptions& o) { o.limitLines = true; }), limited,
         Join({Head(false, label), defVolt, twoColours, LimitLines("volt", "", "Нижний предел", "Верхний предел"), grid})},
        {"no limit lines without limits", with({1}, [](GraphOptions& o) { o.limitLines = true; }),
         {{1, 2}, {0, 0}}, Join({Head(false, label), defVolt, blue, grid})},
        {"the day before", with({1}, [](GraphOptions& o) { o.compare = true; }), {},
         Join({Head(false, label), defVolt, blue,
               {"DEF:before=/st/rrd/u/3.rrd:volt:AVERAGE:start=" + std::to_string(kStart - 86400) +
                    ":end=" + std::to_string(kEnd - 86400),
                "SHIFT:before:86400", "LINE1:before#A0A0A0:volt сутками ранее"},
               grid})},
        {"several parameters, the chosen one's limits",
         with({1, 0, 2}, [](GraphOptions& o) { o.limitLines = true; o.compare = true; }), limited,
         Join({Head(false, ""),
               {"DEF:temp=/st/rrd/u/3.rrd:temp:AVERAGE", "DEF:volt=/st/rrd/u/3.rrd:volt:AVERAGE",
                "DEF:rx=/st/rrd/u/3.rrd:rx:AVERAGE", "LINE1:temp#000EE6:Температура, °C",
                "LINE1:volt#00897B:Напряжение\\: вход, В", "LINE1:rx#B000B0:Приём\u2216n, дБм",
                "DEF:before=/st/rrd/u/3.rrd:volt:AVERAGE:start=" + std::to_string(kStart - 86400) +
                    ":end=" + std::to_string(kEnd - 86400),
                "SHIFT:before:86400", "LINE1:before#A0A0A0:Напряжение\\: вход, В сутками ранее"},
               LimitLines("volt", "Напряжение\\: вход, В, ", "нижний предел", "верхний предел"), grid})},
        {"dark, SVG, no tag", with({1}, [](GraphOptions& o) {
             o.theme = GraphTheme::kDark;
             o.format = GraphFormat::kSvg;
             o.tag = false;
         }), {},
         Join({Head(true, label),
               {"--disable-rrdtool-tag", "--color=BACK#2B2B2B", "--color=CANVAS#1E1E1E", "--color=SHADEA#2B2B2B",
                "--color=SHADEB#2B2B2B", "--color=FONT#E8E8E8", "--color=AXIS#B0B0B0", "--color=ARROW#B0B0B0",
                "--color=GRID#4A4A4A", "--color=MGRID#707070", "--color=FRAME#B0B0B0"},
               defVolt, {"LINE1:volt#6FA8FF:volt"}, grid})},
    };
    // Limits that are empty or a zero pair for the chosen parameter lead to the single blue curve,
    // even when limit lines are asked for.
    for (const Case& c : cases) EXPECT_EQ(GraphArguments(board, c.limits, c.options, kStart, kEnd, "/p.png"), c.expected) << c.what;
}

// The station's own figures are named by their labels: their data-source names are English words.
TEST(GraphOptionsArguments, TheStationsFiguresAreNamedByTheirLabels) {
    TestCatalogue catalogue;
    // A copy, so the changed label and flag do not reach the catalogue's own type.
    board_type::BoardType type = catalogue.alpha();
    type.params[1].label = "Длительность опроса, с";
    type.labelLegends = true;
    const BoardDb board(3, type, "/st/rrd/u");
    const Args args = GraphArguments(board, {}, 1, kStart, kEnd, "/p.png");
    EXPECT_NE(std::find(args.begin(), args.end(), "LINE1:volt#000EE6:Длительность опроса, с"), args.end());
}

// The shift depends only on the length of the span: a day for up to 86400 seconds, a week for up
// to 604800, and beyond that the length itself, so that the two periods touch without overlapping.
TEST(GraphOptionsArguments, TheComparisonLooksBackADayAWeekOrTheSpansLength) {
    struct Case { int64_t length; int64_t shift; const char* legend; };
    // Each boundary is tried on both sides: 86400 still looks back a day, 86401 already a week,
    // and 604801 its own length.
    const Case cases[] = {
        {3600, 86400, "сутками ранее"},   {86400, 86400, "сутками ранее"},   {86401, 604800, "неделей ранее"},
        {604800, 604800, "неделей ранее"}, {604801, 604801, "за предыдущий период"}, {40 * 86400, 40 * 86400, "за предыдущий период"},
    };
    TestCatalogue catalogue;
    const BoardDb board(3, catalogue.alpha(), "/st");
    for (const Case& c : cases) {
        EXPECT_EQ(ComparisonShift(c.length), c.shift) << c.length;
        GraphOptions options = PlainGraph(0);
        options.compare = true;
        const Args args = GraphArguments(board, {}, options, kStart, kStart + c.length, "/p.png");
        EXPECT_NE(std::find(args.begin(), args.end(), "SHIFT:before:" + std::to_string(c.shift)), args.end()) << c.length;
        EXPECT_NE(std::find(args.begin(), args.end(), std::string("LINE1:before#A0A0A0:temp ") + c.legend), args.end())
            << c.length;
    }
}

// RRDtool cuts a title wider than the picture; a long one is broken into lines it draws one under the
// other.
TEST(GraphOptionsArguments, ALongTitleIsBrokenIntoLines) {
    const std::string unit = "Москва-1, слот 1 (Блок питания): ";
    const std::string labels = "Входное напряжение, В; Выходное напряжение, В; Температура, °C; ";
    const std::string period = "09.12.2026 05:38 — 16.12.2026 05:38";
    struct Case { std::string title; std::string drawn; };
    // A line holds 94 characters, counted as characters and not bytes, since a Cyrillic letter
    // takes two bytes in UTF-8. In the second title the first line would reach 96 with the
    // temperature label, so the break falls after the semicolon before it, not at the space inside
    // that label. 200 letters without a break give 94 + 94 + 12.
    const Case cases[] = {
        {unit + "Входное напряжение, В; " + period, unit + "Входное напряжение, В; " + period},  // 89 characters
        {unit + labels + period, unit + "Входное напряжение, В; Выходное напряжение, В;\\nТемпература, °C; " + period},
        {std::string(100, 'x') + " y", std::string(94, 'x') + "\\nxxxxxx y"},  // no place to break before: cut
        {std::string(200, 'x'), std::string(94, 'x') + "\\n" + std::string(94, 'x') + "\\n" + std::string(12, 'x')},
    };
    TestCatalogue catalogue;
    const BoardDb board(3, catalogue.alpha(), "/st");
    for (const Case& c : cases) {
        GraphOptions options = PlainGraph(0);
        // The breaks are a backslash and an n. A backslash in the title's own text is replaced by
        // a look-alike, so breaks have to be put in after that replacement or they would be lost
        // with it.
        options.title = c.title;
        const Args args = GraphArguments(board, {}, options, kStart, kEnd, "/p.png");
        EXPECT_NE(std::find(args.begin(), args.end(), "--title=" + c.drawn), args.end()) << c.title;
    }
}

}  // namespace
}  // namespace kestal::testing
