#include "store/board_graph.h"

#include <rrd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "model/graph_reading.h"
#include "platform/output_file.h"
#include "store/graph_look.h"
#include "store/rrd_error.h"

namespace kestal {

namespace {

constexpr const char* kInLimitsSuffix = " в норме";
constexpr const char* kOutOfLimitsSuffix = " вышло за пределы";

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;
constexpr int64_t kWeek = 7 * kDay;
constexpr int64_t kTwoDays = 172800;
constexpr int64_t kMonth = 2678400;        // 31 days
constexpr int64_t kHundredDays = 8640000;

// `value` in fixed notation with six decimals and a dot, whatever the locale.
std::string Fixed6(double value) {
    char buffer[400];  // the largest double has 309 integral digits
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return ec == std::errc{} ? std::string(buffer, end) : std::string("nan");
}

// Takes what `picture` keeps of one entry of rrd_graph_v's answer: the image, the plot area and the
// values its bottom and top stand for.
void ReadGraphInfo(const rrd_info_t& entry, GraphPicture& picture) {
    if (entry.type == RD_I_BLO && std::strcmp(entry.key, "image") == 0) {
        picture.png.assign(reinterpret_cast<const char*>(entry.value.u_blo.ptr), entry.value.u_blo.size);
        return;
    }
    if (entry.type == RD_I_VAL) {
        if (std::strcmp(entry.key, "value_min") == 0) picture.valueMin = entry.value.u_val;
        else if (std::strcmp(entry.key, "value_max") == 0) picture.valueMax = entry.value.u_val;
        return;
    }
    if (entry.type != RD_I_CNT) return;
    const unsigned long value = entry.value.u_cnt;
    if (std::strcmp(entry.key, "graph_left") == 0) picture.graphLeft = static_cast<int>(value);
    else if (std::strcmp(entry.key, "graph_top") == 0) picture.graphTop = static_cast<int>(value);
    else if (std::strcmp(entry.key, "graph_width") == 0) picture.graphWidth = static_cast<int>(value);
    else if (std::strcmp(entry.key, "graph_height") == 0) picture.graphHeight = static_cast<int>(value);
    else if (std::strcmp(entry.key, "graph_start") == 0) picture.graphStart = static_cast<int64_t>(value);
    else if (std::strcmp(entry.key, "graph_end") == 0) picture.graphEnd = static_cast<int64_t>(value);
}

// end - start, held at the bounds of int64_t where the difference does not fit: any period, however
// far its ends lie apart, gets the grid of its length without overflowing.
int64_t PeriodLength(int64_t start, int64_t end) {
    int64_t length = 0;
    if (!__builtin_sub_overflow(end, start, &length)) return length;
    return end > start ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// The chosen parameter green within its limits and red outside them.
void AppendTwoColours(std::vector<std::string>& args, const std::string& n, const LimitPair& pair,
                      const GraphLook& look) {
    const std::string lower = Fixed6(pair.first);
    const std::string upper = Fixed6(pair.second);
    args.push_back("CDEF:right=" + n + "," + lower + "," + "GE," + n + "," + "UNKN," + "IF," + upper + "," + "LE," +
                   n + "," + "UNKN," + "IF," + "UN," + "UNKN," + n + "," + "IF");
    args.push_back("CDEF:wrong=right,UN," + n + "," + "UNKN," + "IF");
    args.push_back("LINE1:right" + std::string(look.inLimits) + ":" + LegendText(n + kInLimitsSuffix));
    args.push_back("LINE2:wrong" + std::string(look.outOfLimits) + ":" + LegendText(n + kOutOfLimitsSuffix));
}

// The chosen parameter over the same span one period earlier, shifted onto this one, drawn last so that
// it lies over the other lines.
void AppendComparison(std::vector<std::string>& args, const BoardDb& board, const std::string& n,
                      const std::string& legend, int64_t start, int64_t end, const GraphLook& look) {
    const int64_t shift = ComparisonShift(PeriodLength(start, end));
    const char* when = shift == kDay ? " сутками ранее" : shift == kWeek ? " неделей ранее" : " за предыдущий период";
    args.push_back("DEF:before=" + board.graphPath + ":" + n + ":AVERAGE:start=" + std::to_string(start - shift) +
                   ":end=" + std::to_string(end - shift));
    args.push_back("SHIFT:before:" + std::to_string(shift));
    args.push_back("LINE1:before" + std::string(look.before) + ":" + legend + LegendText(when));
}

// The limits as dashed lines labelled with their values. RRDtool scales to the lines drawn, not to the
// rules: a limit that lies near the values (no further from them than their own spread, or than a
// quarter of their size where they spread less) also gets an invisible line of its value, so that its
// rule is in sight. A limit farther off, such as 0 under values of 40, would squeeze them into a band.
void AppendLimitLines(std::vector<std::string>& args, const std::string& n, const std::string& prefix,
                      const LimitPair& pair, const GraphLook& look) {
    args.push_back("VDEF:chosen_min=" + n + ",MINIMUM");
    args.push_back("VDEF:chosen_max=" + n + ",MAXIMUM");
    args.push_back("CDEF:limit_reach=" + n + ",POP,chosen_max,chosen_min,-,chosen_min,ABS,chosen_max,ABS,MAX,0.25,*,MAX");
    const bool alone = prefix.empty();
    const struct {
        const char* vname;
        double value;
        const char* text;
    } lines[] = {{"limit_lower", pair.first, alone ? "Нижний предел " : "нижний предел "},
                 {"limit_upper", pair.second, alone ? "Верхний предел " : "верхний предел "}};
    for (const auto& line : lines) {
        const std::string value = Fixed6(line.value);
        args.push_back("CDEF:" + std::string(line.vname) + "=" + n + ",POP," + value +
                       ",chosen_min,limit_reach,-,chosen_max,limit_reach,+,LIMIT");
        args.push_back("LINE1:" + std::string(line.vname));
        const std::string label = prefix + line.text + ShortNumber(line.value);
        args.push_back("HRULE:" + value + look.limit + ":" + LegendText(label) + ":dashes");
    }
}

}  // namespace

std::optional<std::string> GraphGrid(int64_t length) {
    if (length <= kHour) return "--x-grid=MINUTE:1:MINUTE:10:MINUTE:10:0:%H:%M";
    if (length <= kTwoDays) return "--x-grid=HOUR:1:HOUR:4:HOUR:4:0:%H:%M";
    if (length <= kMonth) return "--x-grid=HOUR:4:DAY:1:DAY:4:0:%d/%m";
    if (length <= kHundredDays) return "--x-grid=DAY:4:DAY:10:DAY:10:0:%d/%m";
    return std::nullopt;
}

int64_t ComparisonShift(int64_t length) {
    if (length <= kDay) return kDay;
    if (length <= kWeek) return kWeek;
    return length;
}

std::vector<std::string> GraphArguments(const BoardDb& board, const Limits& limits, int param, int64_t start,
                                        int64_t end, const std::string& picture) {
    return GraphArguments(board, limits, PlainGraph(param), start, end, picture);
}

std::vector<std::string> GraphArguments(const BoardDb& board, const Limits& limits, const GraphOptions& options,
                                        int64_t start, int64_t end, const std::string& picture) {
    const GraphLook& look = LookOf(options.theme);
    const std::vector<board_type::BoardParam>& params = board.type->params;
    const board_type::BoardParam& chosen = params.at(static_cast<size_t>(options.params.at(0)));
    const bool several = options.params.size() > 1;
    std::vector<std::string> args = {"rrdgraph", picture};
    if (!board.daemon.empty()) args.push_back("--daemon=" + board.daemon);
    if (options.format == GraphFormat::kSvg) args.push_back("--imgformat=SVG");
    if (!several) args.push_back("--vertical-label=" + chosen.label);
    for (std::string a : {"--start=" + std::to_string(start), "--end=" + std::to_string(end),
                          std::string("--width=700"), std::string("--height=500")})
        args.push_back(std::move(a));
    if (!options.title.empty()) args.push_back("--title=" + TitleText(options.title));
    if (!options.tag) args.push_back("--disable-rrdtool-tag");
    args.insert(args.end(), look.colours.begin(), look.colours.end());
    // The lines in the board's order, each parameter in the colour of its place on the board: choosing
    // another one for the limits changes no line's colour.
    std::vector<int> drawn = options.params;
    std::sort(drawn.begin(), drawn.end());
    for (int p : drawn) {
        const std::string& n = params.at(static_cast<size_t>(p)).name;
        args.push_back("DEF:" + n + "=" + board.graphPath + ":" + n + ":AVERAGE");
    }
    // A parameter's legend: its name alone beside the vertical label, its label among several.
    auto legend = [&](const board_type::BoardParam& p) {
        return LegendText(several || board.type->labelLegends ? p.label : p.name);
    };
    const size_t k = static_cast<size_t>(options.params[0]);
    const std::optional<LimitPair> pair =
        k < limits.size() && HasLimits(limits[k]) ? std::optional(limits[k]) : std::nullopt;
    if (several) {
        for (int i : drawn) {
            const board_type::BoardParam& p = params.at(static_cast<size_t>(i));
            args.push_back("LINE1:" + p.name + look.palette[static_cast<size_t>(i) % look.palette.size()] + ":" +
                           legend(p));
        }
    } else if (pair) {
        AppendTwoColours(args, chosen.name, *pair, look);
    } else {
        args.push_back("LINE1:" + chosen.name + look.single + ":" + legend(chosen));
    }
    if (options.compare) AppendComparison(args, board, chosen.name, legend(chosen), start, end, look);
    if (options.limitLines && pair) AppendLimitLines(args, chosen.name, several ? chosen.label + ", " : "", *pair, look);
    if (std::optional<std::string> grid = GraphGrid(PeriodLength(start, end))) args.push_back(*grid);
    return args;
}

std::string DrawGraph(std::vector<std::string> arguments, GraphPicture& picture, DiagLogger& log) {
    picture.drawn = false;
    picture.png.clear();
    arguments.at(1) = "-";
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    rrd_info_t* info = rrd_graph_v(static_cast<int>(argv.size()), argv.data());
    std::string error = TakeRrdError(log);
    if (error.empty())
        for (const rrd_info_t* entry = info; entry; entry = entry->next) ReadGraphInfo(*entry, picture);
    rrd_info_free(info);
    if (!error.empty()) return error;
    if (picture.png.empty()) {
        error = "RRDtool could not draw the graph";
    } else if (picture.path.empty()) {
        picture.drawn = true;
    } else {
        const std::string problem = WriteOutputFile(picture.path, picture.png);
        picture.drawn = problem.empty();
        if (!picture.drawn) error = picture.path.string() + ": " + problem;
    }
    if (!error.empty()) DIAG_LOG(log, warning) << error;
    return error;
}

}  // namespace kestal
