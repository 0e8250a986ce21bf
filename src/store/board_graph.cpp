#include "store/board_graph.h"

#include <rrd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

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
    if (std::optional<std::string> grid = GraphGrid(end - start)) args.push_back(*grid);
    return args;
}

std::string DrawGraph(std::vector<std::string> arguments, const std::filesystem::path& picture) {
    // An absolute name: RRDtool takes a name starting with '-' for an option, and "-" for its output.
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::absolute(picture, ec);
    if (ec) return picture.string() + ": " + ec.message();
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return target.string() + ": " + std::strerror(errno);
    ::close(fd);
    arguments.at(1) = temporary;

    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    char** prints = nullptr;
    int width = 0;
    int height = 0;
    double ymin = 0;
    double ymax = 0;
    const int status = rrd_graph(static_cast<int>(argv.size()), argv.data(), &prints, &width, &height, nullptr,
                                 &ymin, &ymax);
    if (prints) {
        for (char** p = prints; *p; ++p) rrd_freemem(*p);
        rrd_freemem(prints);
    }
    const char* rrdError = rrd_get_error();
    std::string error = rrdError ? rrdError : "";
    rrd_clear_error();
    if (status != 0 && error.empty()) error = "RRDtool could not draw the graph";
    if (error.empty()) {
        ::chmod(temporary.c_str(), 0644);  // mkstemp creates 0600; the picture is an ordinary file
        if (::rename(temporary.c_str(), target.c_str()) == 0) return {};
        error = target.string() + ": " + std::strerror(errno);
    }
    ::unlink(temporary.c_str());
    return error;
}

}  // namespace kestal
