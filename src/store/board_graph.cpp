#include "store/board_graph.h"

#include <rrd.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "platform/atomic_file.h"
#include "store/rrd_error.h"

namespace kestal {

namespace {

constexpr const char* kSingleColour = "#000EE6";
constexpr const char* kInLimitsColour = "#0CFF00";
constexpr const char* kOutOfLimitsColour = "#FF0000";
constexpr const char* kInLimitsSuffix = " в норме";
constexpr const char* kOutOfLimitsSuffix = " вышло за пределы";

constexpr int64_t kHour = 3600;
constexpr int64_t kTwoDays = 172800;
constexpr int64_t kMonth = 2678400;        // 31 days
constexpr int64_t kHundredDays = 8640000;

// `value` in fixed notation with six decimals and a dot, whatever the locale.
std::string Fixed6(double value) {
    char buffer[400];  // the largest double has 309 integral digits
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return ec == std::errc{} ? std::string(buffer, end) : std::string("nan");
}

// Takes what `picture` keeps of one entry of rrd_graph_v's answer: the image and the plot area.
void ReadGraphInfo(const rrd_info_t& entry, GraphPicture& picture) {
    if (entry.type == RD_I_BLO && std::strcmp(entry.key, "image") == 0) {
        picture.png.assign(reinterpret_cast<const char*>(entry.value.u_blo.ptr), entry.value.u_blo.size);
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

}  // namespace

std::optional<std::string> GraphGrid(int64_t length) {
    if (length <= kHour) return "--x-grid=MINUTE:1:MINUTE:10:MINUTE:10:0:%H:%M";
    if (length <= kTwoDays) return "--x-grid=HOUR:1:HOUR:4:HOUR:4:0:%H:%M";
    if (length <= kMonth) return "--x-grid=HOUR:4:DAY:1:DAY:4:0:%d/%m";
    if (length <= kHundredDays) return "--x-grid=DAY:4:DAY:10:DAY:10:0:%d/%m";
    return std::nullopt;
}

std::vector<std::string> GraphArguments(const BoardDb& board, const Limits& limits, int param, int64_t start,
                                        int64_t end, const std::string& picture) {
    const board_type::BoardParam& p = board.type->params.at(static_cast<size_t>(param));
    const std::string& n = p.name;
    std::vector<std::string> args = {
        "rrdgraph",
        picture,
        "--vertical-label=" + p.label,
        "--start=" + std::to_string(start),
        "--end=" + std::to_string(end),
        "--width=700",
        "--height=500",
        "DEF:" + n + "=" + board.graphPath + ":" + n + ":AVERAGE",
    };
    const size_t k = static_cast<size_t>(param);
    if (k < limits.size() && limits[k] != LimitPair{0, 0}) {
        const std::string lower = Fixed6(limits[k].first);
        const std::string upper = Fixed6(limits[k].second);
        args.push_back("CDEF:right=" + n + "," + lower + "," + "GE," + n + "," + "UNKN," + "IF," + upper + "," +
                       "LE," + n + "," + "UNKN," + "IF," + "UN," + "UNKN," + n + "," + "IF");
        args.push_back("CDEF:wrong=right,UN," + n + "," + "UNKN," + "IF");
        args.push_back(std::string("LINE1:right") + kInLimitsColour + ":" + n + kInLimitsSuffix);
        args.push_back(std::string("LINE2:wrong") + kOutOfLimitsColour + ":" + n + kOutOfLimitsSuffix);
    } else {
        args.push_back("LINE1:" + n + kSingleColour + ":" + n);
    }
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
    } else {
        std::error_code ec;
        picture.drawn = WriteFileAtomically(picture.path, picture.png, ec);
        if (!picture.drawn) error = picture.path.string() + ": " + ec.message();
    }
    if (!error.empty()) DIAG_LOG(log, warning) << error;
    return error;
}

}  // namespace kestal
