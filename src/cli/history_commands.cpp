#include "cli/history_commands.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>
#include <ctime>

#include "cli/cli_commands.h"
#include "model/graph_naming.h"
#include "network/history_period.h"
#include "network/node_list.h"
#include "platform/local_time.h"

namespace kestal {

namespace {

std::optional<int64_t> ParseInteger(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || stop != end || text.empty()) return std::nullopt;
    return value;
}

// The times a period may name. RRDtool reads a negative time as an offset from another time, and the
// local form of a time ends with the year 9999.
constexpr int64_t kEarliestTime = 0;
constexpr int64_t kLatestTime = 253402300799;  // 9999-12-31 23:59:59 UTC

// Reads START or END into `time`; an exit status when it is no time or not one a period may name.
std::optional<int> ReadTime(const std::string& text, int64_t& time, std::ostream& err) {
    const std::optional<int64_t> parsed = ParseTimeArgument(text);
    if (!parsed) return Wrong(err, "not a time: " + text);
    if (*parsed < kEarliestTime || *parsed > kLatestTime) return Wrong(err, "not a time from 1970 to 9999: " + text);
    time = *parsed;
    return std::nullopt;
}

// What both commands share: the period, the unit and the board.
struct BoardPeriod {
    int64_t start = 0;
    int64_t end = 0;
    int slot = 0;
};

// Reads SLOT, START and END; an exit status when they are wrong or the period is refused.
std::optional<int> ReadPeriod(const std::string& slot, const std::string& start, const std::string& end,
                              BoardPeriod& period, Prompter& prompter, std::ostream& err) {
    const std::optional<int64_t> slotNumber = ParseInteger(slot);
    if (!slotNumber || *slotNumber < 0 || *slotNumber > 1000) return Wrong(err, "not a slot number: " + slot);
    int64_t from = 0;
    if (std::optional<int> status = ReadTime(start, from, err)) return status;
    int64_t to = 0;
    if (std::optional<int> status = ReadTime(end, to, err)) return status;
    const std::string refused = CheckPeriod(from, to, static_cast<int64_t>(std::time(nullptr)));
    if (!refused.empty()) {
        prompter.Show(refused, kCaptionWarning);
        return kExitError;
    }
    period = BoardPeriod{from, to, static_cast<int>(*slotNumber)};
    return std::nullopt;
}

// The unit named `unit` and its board (current or former) in `slot`, written as `slotText` on the
// command line; the exit status that ends the command when either is missing.
std::optional<int> FindBoard(const NodeList& list, const std::string& unit, const std::string& slotText, int slot,
                             int& id, NodeList::StoredBoard& board, std::ostream& err) {
    if (!list.CatalogueLoaded()) return kExitError;
    const std::optional<int> found = list.FindUnitByName(unit);
    if (!found) return Wrong(err, "no unit named " + unit);
    const std::optional<NodeList::StoredBoard> stored = list.FindStoredBoard(*found, slot);
    if (!stored) return Wrong(err, unit + " has no board in slot " + slotText);
    id = *found;
    board = *stored;
    return std::nullopt;
}

// The graph's command line: its options and the six arguments.
struct GraphCommandLine {
    std::vector<std::string> arguments;
    std::vector<std::string> moreParams;
    bool title = false;
    bool limits = false;
    bool compare = false;
    bool svg = false;
};

// Splits the graph's arguments; what is wrong with them, or "".
std::string ReadGraphCommandLine(const std::vector<std::string>& args, GraphCommandLine& line) {
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!options || a.rfind("--", 0) != 0) line.arguments.push_back(a);
        else if (a == "--") options = false;
        else if (a == "--title") line.title = true;
        else if (a == "--limits") line.limits = true;
        else if (a == "--compare") line.compare = true;
        else if (a == "--svg") line.svg = true;
        else if (a == "--param" && i + 1 < args.size()) line.moreParams.push_back(args[++i]);
        else if (a == "--param") return "--param needs a parameter's name";
        else return "unknown option " + a;
    }
    if (line.arguments.size() != 6) return "wrong number of arguments for graph";
    return {};
}

// The positions of PARAM and of every --param in the board's type, each once, PARAM first.
std::optional<int> FindGraphParams(const board_type::BoardType& type, const std::string& slot,
                                   const GraphCommandLine& line, std::vector<int>& params, std::ostream& err) {
    std::vector<std::string> names = {line.arguments.at(2)};
    names.insert(names.end(), line.moreParams.begin(), line.moreParams.end());
    for (const std::string& name : names) {
        const std::optional<int> param = board_type::FindParamByName(type, name);
        if (!param) return Wrong(err, "the board in slot " + slot + " has no parameter " + name);
        if (std::find(params.begin(), params.end(), *param) == params.end()) params.push_back(*param);
    }
    return std::nullopt;
}

}  // namespace

std::string GraphUsageProblem(const std::vector<std::string>& args) {
    GraphCommandLine line;
    return ReadGraphCommandLine(args, line);
}

std::optional<int64_t> ParseTimeArgument(const std::string& text) {
    if (std::optional<int64_t> seconds = ParseInteger(text)) return seconds;
    return ParseLocalTimeText(text);
}

int RunGraph(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
             std::ostream& err) {
    GraphCommandLine line;
    if (const std::string problem = ReadGraphCommandLine(args, line); !problem.empty()) return Wrong(err, problem);
    const std::vector<std::string>& a = line.arguments;
    const std::string& unit = a.at(0);
    // Without a name the core would draw into the station's own picture, rrd/1.png.
    if (a.at(5).empty()) return Wrong(err, "no file named for the picture");
    BoardPeriod period;
    if (std::optional<int> status = ReadPeriod(a.at(1), a.at(3), a.at(4), period, prompter, err)) return *status;
    NodeList list(station, prompter, NodeList::Access::ReadOnly);
    int id = 0;
    NodeList::StoredBoard board{};
    if (std::optional<int> status = FindBoard(list, unit, a.at(1), period.slot, id, board, err)) return *status;
    GraphOptions options;
    if (std::optional<int> status = FindGraphParams(*board.type, a.at(1), line, options.params, err)) return *status;
    if (line.title)
        options.title = GraphTitle(MakeGraphSubject(id, unit, board.key, *board.type), options.params, period.start,
                                   period.end);
    options.limitLines = line.limits;
    options.compare = line.compare;
    options.format = line.svg ? GraphFormat::kSvg : GraphFormat::kPng;
    const GraphPicture picture = list.Graph(id, board.key, options, period.start, period.end, a.at(5));
    return picture.drawn ? kExitOk : kExitError;
}

int RunExport(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
              std::ostream& err) {
    const std::string& unit = args.at(0);
    if (args.at(4).empty()) return Wrong(err, "no file named for the export");
    BoardPeriod period;
    if (std::optional<int> status = ReadPeriod(args.at(1), args.at(2), args.at(3), period, prompter, err))
        return *status;
    NodeList list(station, prompter, NodeList::Access::ReadOnly);
    int id = 0;
    NodeList::StoredBoard board{};
    if (std::optional<int> status = FindBoard(list, unit, args.at(1), period.slot, id, board, err)) return *status;
    const ExportOutcome outcome = list.Export(id, board.key, period.start, period.end, args.at(4));
    if (!outcome.fileProblem.empty()) err << "kestal-cli: " << outcome.fileProblem << "\n";
    return outcome.written ? kExitOk : kExitError;
}

}  // namespace kestal
