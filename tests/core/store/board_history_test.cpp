// Graphs and CSV exports of a board's history: RRDtool's argument vectors, real pictures and real CSV
// files drawn and written from databases with a past.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <cmath>
#include <limits>
#include <optional>

#include "core/store/store_fixture.h"
#include "model/graph_span.h"
#include "store/board_export.h"
#include "store/board_graph.h"
#include "store/db_store.h"
#include "support/rrd_history.h"

namespace kestal::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBom = "\xEF\xBB\xBF";

TEST(GraphArguments, GridFollowsThePeriodLength) {
    struct Case { int64_t length; std::optional<std::string> grid; };
    const Case cases[] = {
        {-5, "--x-grid=MINUTE:1:MINUTE:10:MINUTE:10:0:%H:%M"},
        {3600, "--x-grid=MINUTE:1:MINUTE:10:MINUTE:10:0:%H:%M"},
        {3601, "--x-grid=HOUR:1:HOUR:4:HOUR:4:0:%H:%M"},
        {172800, "--x-grid=HOUR:1:HOUR:4:HOUR:4:0:%H:%M"},
        {172801, "--x-grid=HOUR:4:DAY:1:DAY:4:0:%d/%m"},
        {2678400, "--x-grid=HOUR:4:DAY:1:DAY:4:0:%d/%m"},
        {2678401, "--x-grid=DAY:4:DAY:10:DAY:10:0:%d/%m"},
        {8640000, "--x-grid=DAY:4:DAY:10:DAY:10:0:%d/%m"},
        {8640001, std::nullopt},
    };
    TestCatalogue catalogue;
    const BoardDb board(3, catalogue.alpha(), "/st/rrd/u");
    for (const Case& c : cases) {
        EXPECT_EQ(GraphGrid(c.length), c.grid) << c.length;
        // The grid, when there is one, ends the vector; without one the line definition does.
        const std::vector<std::string> args = GraphArguments(board, {}, 0, 1000, 1000 + c.length, "/p.png");
        EXPECT_EQ(args.back(), c.grid.value_or("LINE1:temp#000EE6:temp")) << c.length;
    }
}

// Before, the length of a period whose ends lie too far apart overflowed and wrapped round to one
// of the other sign: the grid of a reversed short period, or none.
TEST(GraphArguments, FarApartEndsGetTheGridOfTheirLength) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    struct Case { int64_t start; int64_t end; std::string last; };
    const Case cases[] = {
        {kMin, 1000, "LINE1:temp#000EE6:temp"},                        // longer than 100 days: no grid
        {kMax, -1000, "--x-grid=MINUTE:1:MINUTE:10:MINUTE:10:0:%H:%M"},  // reversed, as any reversed one
    };
    TestCatalogue catalogue;
    const BoardDb board(3, catalogue.alpha(), "/st/rrd/u");
    for (const Case& c : cases)
        EXPECT_EQ(GraphArguments(board, {}, 0, c.start, c.end, "/p.png").back(), c.last) << c.start;
}

TEST(GraphArguments, LimitsChooseOneOrTwoColours) {
    TestCatalogue catalogue;
    catalogue.types[0].params[1].label = "Напряжение, В";
    const BoardDb board(3, catalogue.alpha(), "/st/rr:d/u");
    const std::vector<std::string> head = {
        "rrdgraph", "/st/rrd/1.png", "--vertical-label=Напряжение, В", "--start=1000", "--end=4601",
        "--width=700", "--height=500", "DEF:volt=/st/rr\\:d/u/3.rrd:volt:AVERAGE"};
    const std::vector<std::string> single = {"LINE1:volt#000EE6:volt"};
    auto twoColours = [](const std::string& lower, const std::string& upper) {
        return std::vector<std::string>{
            "CDEF:right=volt," + lower + ",GE,volt,UNKN,IF," + upper + ",LE,volt,UNKN,IF,UN,UNKN,volt,IF",
            "CDEF:wrong=right,UN,volt,UNKN,IF", "LINE1:right#0CFF00:volt в норме",
            "LINE2:wrong#FF0000:volt вышло за пределы"};
    };
    struct Case { Limits limits; std::vector<std::string> lines; };
    const Case cases[] = {
        {{{1, 2}, {0, 0}, {1, 2}}, single},                       // (0, 0): no limits
        {{{1, 2}}, single},                                       // no pair for the parameter
        {{}, single},                                             // no limits at all
        {{{0, 0}, {0, 10}}, twoColours("0.000000", "10.000000")},  // one side 0 is a limit
        {{{0, 0}, {-5.5, 7}}, twoColours("-5.500000", "7.000000")},
        {{{0, 0}, {0.1234567, 1e9}}, twoColours("0.123457", "1000000000.000000")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected = head;
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("--x-grid=HOUR:1:HOUR:4:HOUR:4:0:%H:%M");
        EXPECT_EQ(GraphArguments(board, c.limits, 1, 1000, 4601, "/st/rrd/1.png"), expected) << c.limits.size();
    }
}

TEST(ExportArguments, FourArgumentsPerParameter) {
    TestCatalogue catalogue;
    const BoardDb board(5, catalogue.alpha(), "/st/Узел:1");
    EXPECT_EQ(ExportArguments(board, -3, 1700000000),
              (std::vector<std::string>{"xport",
                                        "DEF:temp=/st/Узел\\:1/5.rrd:temp:AVERAGE", "XPORT:temp:\"temp\"", "-s -3",
                                        "-e 1700000000",
                                        "DEF:volt=/st/Узел\\:1/5.rrd:volt:AVERAGE", "XPORT:volt:\"volt\"", "-s -3",
                                        "-e 1700000000",
                                        "DEF:rx=/st/Узел\\:1/5.rrd:rx:AVERAGE", "XPORT:rx:\"rx\"", "-s -3",
                                        "-e 1700000000"}));
}

// A unit "Узел:1" whose board in slot 3 (Alpha: temp, volt, rx) has a past of two days up to the last
// full step: temp 0 for its first two hours, then 20, 60 in the last two hours of the first day and 40
// in the second day; volt 5, rx 7.5; from four hours to two hours before the end nothing was stored.
class BoardHistory : public StoreTest {
protected:
    void SetUp() override {
        end_ = std::time(nullptr) / kStep * kStep;
        const int64_t from = end_ - 2 * 86400;
        ASSERT_TRUE(WriteHistory(Rrd("Узел:1/3.rrd"), {"temp", "volt", "rx"}, from, end_,
                                 [&](int64_t t, size_t ds) {
                                     if (t > end_ - 4 * 3600 && t <= end_ - 2 * 3600) return std::nan("");
                                     const double temp = t < from + 7200           ? 0
                                                         : t < end_ - 86400 - 7200 ? 20
                                                         : t < end_ - 86400        ? 60
                                                                                   : 40;
                                     const double values[] = {temp, 5, 7.5};
                                     return values[ds];
                                 }));
        store_.emplace(std::vector<BoardList>{{{3, alpha()}}}, tmp.path(), std::vector<std::string>{"Узел:1"},
                       std::vector<int>{1}, catalogue.types, prompter);
        unit_ = store_->Find(1);
        ASSERT_NE(unit_, nullptr);
    }

    std::optional<DbStore> store_;
    UnitDb* unit_ = nullptr;
    int64_t end_ = 0;
};

TEST_F(BoardHistory, GraphDrawsRedWhereReadingsLeaveTheirLimits) {
    // The plot area: the picture's top rows, above the legend (whose colour boxes would count).
    constexpr int kPlotRows = 520;
    ASSERT_TRUE(unit_->SetBound(3, 0, 0, 30));
    const GraphPicture limited = unit_->Graph(end_ - 2 * 86400, end_, BoardKey{3}, 0);
    ASSERT_TRUE(limited.drawn) << LogText();
    EXPECT_EQ(limited.path, Rrd("1.png"));
    const PictureCount twoColours = CountLineColours(limited.path, kPlotRows);
    EXPECT_GE(twoColours.width, 700);
    EXPECT_GE(twoColours.height, 500);
    // A day of readings outside (0, 30) against most of a day within: long red and green stretches,
    // nothing blue. (A stretch of 20 hours is about 300 pixels of line; where the steps fall against the
    // pixel columns moves that figure with the hour the test runs, so the bounds leave room.)
    EXPECT_GT(twoColours.red, 200);
    EXPECT_GT(twoColours.green, 200);
    EXPECT_EQ(twoColours.blue, 0);

    // Without limits the same picture file holds one blue line.
    ASSERT_TRUE(unit_->SetBound(3, 0, 0, 0));
    const GraphPicture plain = unit_->Graph(end_ - 2 * 86400, end_, BoardKey{3}, 0);
    ASSERT_TRUE(plain.drawn);
    EXPECT_EQ(plain.path, limited.path);
    const PictureCount oneColour = CountLineColours(plain.path, kPlotRows);
    EXPECT_EQ(oneColour.red, 0);
    EXPECT_EQ(oneColour.green, 0);
    EXPECT_GT(oneColour.blue, 600);
    EXPECT_TRUE(prompter.records.empty());
    EXPECT_EQ(Warnings(), 0u) << LogText();
}

TEST_F(BoardHistory, GraphReturnsThePictureItWroteAndWhereThePeriodLiesInIt) {
    const int64_t start = end_ - 86400;
    const GraphPicture picture = unit_->Graph(start, end_, BoardKey{3}, 0);
    ASSERT_TRUE(picture.drawn) << LogText();
    EXPECT_EQ(picture.png.rfind("\x89PNG\r\n\x1a\n", 0), 0u);
    EXPECT_TRUE(picture.png == ReadFileBytes(Rrd("1.png"))) << picture.png.size() << " bytes returned";
    // The plot area has the size asked for and lies inside the picture.
    const PictureCount size = CountLineColours(picture.path, 0);
    EXPECT_EQ(picture.graphWidth, 700);
    EXPECT_EQ(picture.graphHeight, 500);
    EXPECT_GT(picture.graphLeft, 0);
    EXPECT_GT(picture.graphTop, 0);
    EXPECT_LE(picture.graphLeft + picture.graphWidth, size.width);
    EXPECT_LE(picture.graphTop + picture.graphHeight, size.height);
    EXPECT_EQ(picture.graphStart, start);
    EXPECT_EQ(picture.graphEnd, end_);
}

// The plot area's figures that rrd_graph_v reports map the picture's columns to the times RRDtool drew
// there: where the line climbs most (temp from 20 to 60, twice the height of any other change) lies
// the time of that change.
TEST_F(BoardHistory, PixelsOfThePictureAreTheTimesRrdtoolDrewThere) {
    const int64_t start = end_ - 2 * 86400;
    const GraphPicture picture = unit_->Graph(start, end_, BoardKey{3}, 0);
    ASSERT_TRUE(picture.drawn) << LogText();
    // Blue, also where a vertical stretch of the line falls between two columns and is smoothed into
    // both.
    const std::vector<int> blue = ColumnsWhere(picture.path, [](int r, int g, int b) { return b - std::max(r, g) > 60; });
    ASSERT_GT(blue.size(), static_cast<size_t>(picture.graphLeft + picture.graphWidth));
    // The change falls inside an hourly average, so the line climbs at one or two hour boundaries:
    // the most blue in 15 columns (an hour is 14.6) is there.
    constexpr int kWindow = 15;
    int middle = 0;
    int most = 0;
    for (int x = picture.graphLeft; x + kWindow <= picture.graphLeft + picture.graphWidth; ++x) {
        const int sum = std::accumulate(blue.begin() + x, blue.begin() + x + kWindow, 0);
        if (sum > most) {
            most = sum;
            middle = x + kWindow / 2;
        }
    }
    ASSERT_GT(most, 150) << "no climb of the line found";
    const int64_t change = end_ - 86400 - 7200;
    EXPECT_NEAR(static_cast<double>(TimeAtPixel(picture, middle)), static_cast<double>(change), 5400)
        << "column " << middle;
    EXPECT_NEAR(PixelAtTime(picture, change), middle, 22);
    EXPECT_EQ(TimeAtPixel(picture, picture.graphLeft), start);
    EXPECT_EQ(TimeAtPixel(picture, picture.graphLeft + picture.graphWidth), end_);
}

TEST_F(BoardHistory, LimitLinesAndTheDayBeforeAreDrawn) {
    // Over the two days temp lies from 0 to 60: an upper limit of 100 is near (no further off than the
    // values spread), where RRDtool alone would end the scale at the values.
    ASSERT_TRUE(unit_->SetBound(3, 0, 10, 100));
    const int64_t start = end_ - 2 * 86400;
    GraphOptions options = PlainGraph(0);
    const GraphPicture plain = unit_->Graph(start, end_, BoardKey{3}, options, tmp / "plain.png");
    options.limitLines = true;
    const GraphPicture limited = unit_->Graph(start, end_, BoardKey{3}, options, tmp / "limited.png");
    ASSERT_TRUE(plain.drawn && limited.drawn) << LogText();
    EXPECT_LT(plain.valueMax, 100);
    EXPECT_GE(limited.valueMax, 100);
    EXPECT_LE(limited.valueMin, 0);
    auto sum = [](const std::vector<int>& columns) { return std::accumulate(columns.begin(), columns.end(), 0); };
    EXPECT_GT(sum(ColourColumns(limited.path, 0xFF, 0x8C, 0x00, 30)), 500) << "two dashed lines across 700 columns";
    EXPECT_LT(sum(ColourColumns(plain.path, 0xFF, 0x8C, 0x00, 30)), 50);

    // A limit far off (an upper limit set only to keep that side open) does not squash the values into
    // a line at the bottom.
    ASSERT_TRUE(unit_->SetBound(3, 0, 10, 1e9));
    const GraphPicture far = unit_->Graph(start, end_, BoardKey{3}, options, tmp / "far.png");
    ASSERT_TRUE(far.drawn);
    EXPECT_LT(far.valueMax, 1000);

    // The last day (40), and the day before (0, 20, then 60) over it in grey.
    const int64_t dayStart = end_ - 86400 + 3600;
    const GraphPicture day = unit_->Graph(dayStart, end_, BoardKey{3}, options, tmp / "day.png");
    options.compare = true;
    const GraphPicture compared = unit_->Graph(dayStart, end_, BoardKey{3}, options, tmp / "compared.png");
    ASSERT_TRUE(day.drawn && compared.drawn) << LogText();
    EXPECT_GT(sum(ColourColumns(compared.path, 0xA0, 0xA0, 0xA0, 12)),
              sum(ColourColumns(day.path, 0xA0, 0xA0, 0xA0, 12)) + 300);
    // Its values, hourly averages, reach 60 and fall below 20 (0 for its first hour): in the scale too.
    EXPECT_LT(compared.valueMin, 20);
    EXPECT_GE(compared.valueMax, 60);
    EXPECT_TRUE(prompter.records.empty());
}

TEST_F(BoardHistory, AnSvgPictureParsesAsXml) {
    GraphOptions options = PlainGraph(0);
    options.params = {0, 1, 2};
    options.title = "Узел:1 <&> \"кавычки\" \\n";
    options.limitLines = true;
    options.compare = true;
    options.theme = GraphTheme::kDark;
    options.format = GraphFormat::kSvg;
    ASSERT_TRUE(unit_->SetBound(3, 0, 0, 30));
    const fs::path file = tmp / "график.svg";
    const GraphPicture picture = unit_->Graph(end_ - 86400, end_, BoardKey{3}, options, file);
    ASSERT_TRUE(picture.drawn) << LogText();
    EXPECT_EQ(ReadFileBytes(file).rfind("<?xml", 0), 0u);
    std::string why;
    EXPECT_TRUE(ParsesAsXml(file, &why)) << why;
    // Drawn into memory only: the same kind of document, and no file.
    const GraphPicture memory = unit_->GraphInMemory(end_ - 86400, end_, BoardKey{3}, options);
    ASSERT_TRUE(memory.drawn);
    EXPECT_TRUE(memory.path.empty());
    EXPECT_EQ(memory.png.rfind("<?xml", 0), 0u);
    EXPECT_FALSE(fs::exists(Rrd("1.png")));
}

TEST_F(BoardHistory, ValuesBehindAGraphAreThoseRrdtoolExportsForItsSpan) {
    const int64_t start = end_ - 12 * 3600;
    const GraphValues values = unit_->Values(start, end_, BoardKey{3}, {1, 0});
    ASSERT_GT(values.Rows(), 0u) << LogText();
    int status = -1;
    const std::string graphPath = unit_->FindBoard({3})->graphPath;
    const std::string xml = RunRrdtool({"xport", "--start", std::to_string(start), "--end", std::to_string(end_),
                                        "--maxrows", "700", "DEF:volt=" + graphPath + ":volt:AVERAGE",
                                        "DEF:temp=" + graphPath + ":temp:AVERAGE", "XPORT:volt", "XPORT:temp"},
                                       &status);
    ASSERT_EQ(status, 0) << xml;
    auto field = [&xml](const std::string& tag) {
        const size_t at = xml.find("<" + tag + ">");
        return at == std::string::npos ? -1LL : std::stoll(xml.substr(at + tag.size() + 2));
    };
    // The command stamps the first row with its time: the start of the export and one step.
    EXPECT_EQ(values.step, field("step"));
    EXPECT_EQ(values.start + values.step, field("start"));
    EXPECT_EQ(static_cast<long long>(values.Rows()), field("rows"));
    EXPECT_EQ(values.params, (std::vector<int>{1, 0}));
    const std::optional<StepReading> first = NearestStep(values, values.start + values.step);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->values, (std::vector<double>{5, 40}));
    EXPECT_EQ(values.limits, (Limits{{0, 0}, {0, 0}}));
}

TEST_F(BoardHistory, RefusedGraphIsToldAndLeavesThePictureAsItWas) {
    struct Case { const char* what; int64_t start; int64_t end; bool databaseGone; const char* told; };
    const Case cases[] = {
        {"a period that ends before it starts", end_, end_ - 3600, false, "should be less than end"},
        {"a database that is gone", end_ - 3600, end_, true, "3.rrd"},
    };
    for (const Case& c : cases) {
        WriteFileBytes(Rrd("1.png"), "the last picture");
        if (c.databaseGone) fs::remove(Rrd("Узел:1/3.rrd"));
        prompter.records.clear();
        const size_t warnings = Warnings();
        const GraphPicture picture = unit_->Graph(c.start, c.end, BoardKey{3}, 1);
        EXPECT_FALSE(picture.drawn) << c.what;
        EXPECT_TRUE(picture.png.empty()) << c.what;
        EXPECT_EQ(ReadFileBytes(Rrd("1.png")), "the last picture") << c.what;
        ASSERT_EQ(prompter.records.size(), 1u) << c.what;
        EXPECT_EQ(prompter.records[0].caption, "Message");
        EXPECT_NE(prompter.records[0].text.find(c.told), std::string::npos) << prompter.records[0].text;
        EXPECT_EQ(Warnings(), warnings + 1) << c.what;
    }
    // Nothing but the picture is left in the rrd folder: no temporary file.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(Rrd(""))) ++entries;
    EXPECT_EQ(entries, 2u);  // 1.png and the unit folder
}

TEST_F(BoardHistory, PictureFileThatCannotBeWrittenIsToldAndTheDrawingStillReturned) {
    const fs::path blocked = tmp / "plain-file";
    WriteFileBytes(blocked, "x");
    const GraphPicture picture = unit_->Graph(end_ - 3600, end_, BoardKey{3}, 0, blocked / "g.png");
    EXPECT_FALSE(picture.drawn);
    EXPECT_EQ(picture.png.rfind("\x89PNG", 0), 0u);
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_NE(prompter.records[0].text.find((blocked / "g.png").string()), std::string::npos)
        << prompter.records[0].text;
    EXPECT_EQ(Warnings(), 1u) << LogText();
}

TEST_F(BoardHistory, ExportWritesOneRowPerStep) {
    const fs::path file = tmp / "out.csv";
    // Twelve hours in the archive of hourly averages; an hour without readings is "#N/A".
    const int64_t start = end_ - 12 * 3600;
    const ExportOutcome outcome = unit_->Export(start, end_, BoardKey{3}, file);
    ASSERT_TRUE(outcome.written) << LogText();
    const std::string text = ReadFileBytes(file);
    ASSERT_EQ(text.rfind(kBom, 0), 0u);
    std::istringstream lines(text.substr(3));
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "Время;\"temp\";\"volt\";\"rx\";");
    ASSERT_GE(rows.size(), 12u) << text;
    ASSERT_LE(rows.size(), 14u) << text;
    // Row i is labelled with start + i * step, in local time, where RRDtool gives the start of the
    // hour that holds the asked start.
    const std::time_t first = static_cast<std::time_t>(start / 3600 * 3600);
    std::tm local{};
    localtime_r(&first, &local);
    char label[32];
    std::strftime(label, sizeof label, "%d.%m.%y %H:%M:%S", &local);
    EXPECT_EQ(rows[1].substr(0, 17), label) << text;
    EXPECT_EQ(rows[1].substr(17), ";40;5;7.5;") << text;
    int unknown = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].substr(17) == ";#N/A;#N/A;#N/A;") ++unknown;
        else EXPECT_EQ(rows[i].substr(17), ";40;5;7.5;") << i << "\n" << text;
    }
    EXPECT_GE(unknown, 1) << text;
    EXPECT_TRUE(prompter.records.empty());
}

// Before, values of a thousand and more were written with the locale's digit grouping ("3 274,97"),
// which spreadsheets read as text.
TEST(CsvText, UsesTheLocalesDecimalSeparatorWithoutGrouping) {
    std::locale russian = std::locale::classic();
    try {
        russian = std::locale("ru_RU.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no ru_RU.UTF-8 locale on this machine";
    }
    ExportTable table;
    table.start = 0;
    table.end = 600;
    table.step = 600;
    table.legends = {"\"a\"", "\"b\""};
    table.values = {3274.97, -12345.5};
    const std::string text = FormatCsv(table, russian);
    EXPECT_NE(text.find(";3274,97;-12345,5;\n"), std::string::npos) << text;
}

TEST_F(BoardHistory, PeriodShorterThanAStepGivesTheRowsRrdtoolGives) {
    // RRDtool widens a period to whole steps: the file holds exactly the rows of the rrdtool command.
    const fs::path file = tmp / "short.csv";
    const int64_t start = end_ - 100;
    ASSERT_TRUE(unit_->Export(start, end_ - 40, BoardKey{3}, file).written) << LogText();
    int status = -1;
    const std::string xml = RunRrdtool({"xport", "-s", std::to_string(start), "-e", std::to_string(end_ - 40),
                                        "DEF:temp=" + unit_->FindBoard({3})->graphPath + ":temp:AVERAGE", "XPORT:temp"},
                                       &status);
    ASSERT_EQ(status, 0) << xml;
    size_t expected = 0;
    for (size_t at = xml.find("<row>"); at != std::string::npos; at = xml.find("<row>", at + 1)) ++expected;
    const std::string text = ReadFileBytes(file);
    EXPECT_EQ(text.rfind(std::string(kBom) + "Время;\"temp\";\"volt\";\"rx\";\n", 0), 0u) << text;
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), 1 + expected) << text << xml;
    EXPECT_LE(expected, 1u) << xml;
}

TEST_F(BoardHistory, FailedExportLeavesNoFileAndItsErrorDoesNotReachTheNextUpdate) {
    const fs::path file = tmp / "gone.csv";
    fs::remove(Rrd("Узел:1/3.rrd"));
    EXPECT_FALSE(unit_->Export(end_ - 3600, end_, BoardKey{3}, file).written);
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].caption, "Message");
    EXPECT_EQ(Warnings(), 1u);

    // A target that cannot be written: named with its reason, nothing shown by the store.
    const fs::path blocked = tmp / "plain-file";
    WriteFileBytes(blocked, "x");
    unit_->CreateDatabases();
    const ExportOutcome outcome = unit_->Export(end_ - 3600, end_ - 1800, BoardKey{3}, blocked / "out.csv");
    EXPECT_FALSE(outcome.written);
    EXPECT_NE(outcome.fileProblem.find((blocked / "out.csv").string()), std::string::npos) << outcome.fileProblem;
    EXPECT_NE(outcome.fileProblem.find("Not a directory"), std::string::npos) << outcome.fileProblem;
    EXPECT_EQ(prompter.records.size(), 1u);

    // Before, an export into a folder that does not exist made the folders and reported success.
    const ExportOutcome missing = unit_->Export(end_ - 3600, end_ - 1800, BoardKey{3}, tmp / "no such" / "out.csv");
    EXPECT_FALSE(missing.written);
    EXPECT_NE(missing.fileProblem.find((tmp / "no such" / "out.csv").string()), std::string::npos) << missing.fileProblem;
    EXPECT_FALSE(fs::exists(tmp / "no such"));

    // RRDtool's error text was cleared: the next update logs nothing new beyond the file's warning.
    const size_t before = Warnings();
    unit_->Update({{3, {1, 2, 3}}}, std::time(nullptr) + 5);
    EXPECT_EQ(Warnings(), before) << LogText();
}

}  // namespace
}  // namespace kestal::testing
