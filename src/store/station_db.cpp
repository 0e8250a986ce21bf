#include "store/station_db.h"

#include <rrd.h>

#include <charconv>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

#include "store/database_info.h"
#include "store/database_templates.h"
#include "store/remote_databases.h"
#include "store/rrd_cache.h"
#include "store/rrd_create.h"
#include "store/rrd_error.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

// At the step of the units' databases (kDatabaseStep): one row every ten minutes, a figure unknown after two.
constexpr const char* kDataSourceTail = ":1200:0:U";
// Every poll of the last week at the step (graphs of a day or a week show each one), hourly figures
// for two months, daily ones for two years.
constexpr const char* kArchives[] = {
    "RRA:AVERAGE:0.999:1:1008",
    "RRA:MAX:0.999:1:1008",
    "RRA:AVERAGE:0.999:6:1488",
    "RRA:AVERAGE:0.999:144:730",
};

// GAUGE stores a figure as it is given, not as a rate of change between two polls.
board_type::BoardParam Figure(const char* name, const char* label) {
    board_type::BoardParam param;
    param.name = name;
    param.label = label;
    param.source_type = "GAUGE";
    return param;
}

std::vector<std::string> Definitions() {
    std::vector<std::string> definitions;
    for (const board_type::BoardParam& param : StationStatisticsType().params)
        definitions.push_back("DS:" + param.name + ":" + param.source_type + kDataSourceTail);
    definitions.insert(definitions.end(), std::begin(kArchives), std::end(kArchives));
    return definitions;
}

// A new database begins before the update it is made for: RRDtool takes updates after its start only.
std::time_t StartBefore(std::time_t time) { return time - 10; }

// Appends ":" and the number with a dot whatever the locale: 12.3456 with 3 decimals gives
// ":12.346". A value too long for the buffer is stored as "U" (unknown), so the places of the
// figures after it do not shift.
void AppendNumber(std::string& text, double value, int decimals) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    text += ':';
    if (ec == std::errc{})
        text.append(buffer, end);
    else
        text += 'U';
}

}  // namespace

// Built on the first call and kept until the program ends, so pointers to it, as in
// StationHistory, stay valid. A figure added or moved here needs the same change in Record, and a
// database already on disk keeps the sources it was created with.
const board_type::BoardType& StationStatisticsType() {
    static const board_type::BoardType type = [] {
        board_type::BoardType t;
        t.name = "Статистика опроса";
        t.index = -1;
        t.labelLegends = true;
        t.params = {
            Figure("duration", "Длительность опроса, с"),
            Figure("asked", "Опрошено блоков"),
            Figure("answered", "Ответили"),
            Figure("silent", "Без ответа"),
            Figure("requests", "Отправлено запросов"),
            Figure("retries", "Повторных попыток"),
            Figure("timeouts", "Запросов без ответа"),
            Figure("databases", "Записано баз"),
        };
        // The list order is also relied on by LastPoll, which takes the first parameter as the
        // duration.
        return t;
    }();
    return type;
}

std::string RemoteStationDbName(const std::string& stationName) {
    return stationName.empty() ? std::string(kStationDbName) : "\\station-" + stationName + ".rrd";
}

namespace {

// An earlier version's database in the rrd folder, where no database of the new name is; empty when
// there is none.
fs::path FormerDatabase(const fs::path& rrdFolder) {
    std::error_code ec;
    const fs::path former = rrdFolder / kFormerStationDbName;
    if (fs::exists(rrdFolder / kStationDbName, ec) || !fs::is_regular_file(former, ec)) return {};
    return former;
}

}  // namespace

StationDb::StationDb(const fs::path& rrdFolder, const std::string& cacheAddress, bool formerNameFree)
    : path_(rrdFolder / kStationDbName),
      cache_(cacheAddress.empty() ? nullptr : std::make_unique<RrdCache>(cacheAddress)),
      former_(FormerDatabase(rrdFolder)) {
    // Where it has always been, as long as no unit needs the name: nothing of the station is moved.
    if (!former_.empty()) path_ = former_;
    if (!formerNameFree) LeaveFormerName();
}

StationDb::StationDb(RemoteDatabases& remote, fs::path name, const fs::path& rrdFolder, bool formerNameFree)
    : path_(std::move(name)), remote_(&remote), former_(FormerDatabase(rrdFolder)) {
    if (!formerNameFree) LeaveFormerName();
}

StationDb::~StationDb() = default;

HistoryBoard StationDb::History() const {
    HistoryBoard board;
    board.key = BoardKey{0};
    board.type = &StationStatisticsType();
    board.database = path_;
    if (remote_) board.daemon = remote_->Address();
    return board;
}

std::string StationDb::Create(std::time_t start) {
    const std::vector<std::string> definitions = Definitions();
    std::string error;
    if (remote_) return remote_->Create(path_, start, kDatabaseStep, definitions, &error) ? std::string() : error;
    return CreateDatabaseFile(path_, kDatabaseStep, start, definitions, log_);
}

std::string StationDb::Record(const PollStatistics& figures, std::time_t time) {
    std::error_code ec;
    if (remote_ ? !created_ : !fs::exists(path_, ec)) {
        if (std::string error = Create(StartBefore(time)); !error.empty()) return error;
        created_ = true;
    }
    std::string text = std::to_string(static_cast<long long>(time));
    AppendNumber(text, figures.duration, 3);
    for (const double count : {double(figures.unitsAsked), double(figures.unitsAnswered), double(figures.unitsSilent),
                               double(figures.requests), double(figures.retries), double(figures.timeouts),
                               double(figures.databasesWritten)})
        AppendNumber(text, count, 0);
    if (remote_) {
        std::string refusal;
        if (remote_->Update(path_, text, &refusal) != RemoteDatabases::Outcome::Refused) return {};
        DIAG_LOG(log_, warning) << path_.string() << ": " << refusal;
        return refusal;
    }
    if (cache_) {
        cache_->NewRound();
        std::string refusal;
        const RrdCache::Outcome outcome = cache_->Update(path_, text, &refusal);
        if (outcome == RrdCache::Outcome::Done) return {};
        if (outcome == RrdCache::Outcome::Refused) {
            DIAG_LOG(log_, warning) << path_.string() << ": " << refusal;
            return refusal;
        }
        // Unreachable: the poll's own databases were written directly too, and said so.
    }
    const char* argv[] = {text.c_str()};
    const int status = rrd_update_r(path_.c_str(), nullptr, 1, argv);
    const std::string error = TakeRrdError(log_);
    if (status == 0) return {};
    return error.empty() ? std::string("cannot update the database") : error;
}

std::optional<RecordedPoll> StationDb::LastPoll() {
    std::optional<DatabaseInfo> read;
    if (remote_) {
        read = remote_->Info(path_);
    } else {
        std::error_code ec;
        if (!fs::exists(path_, ec)) return std::nullopt;
        if (cache_) cache_->Flush(path_);  // the daemon may hold the last update
        read = FileInfo(path_, log_);
    }
    if (!read || read->lastUpdate <= 0) return std::nullopt;
    const auto value = read->lastValues.find(StationStatisticsType().params[0].name);
    if (value == read->lastValues.end()) return std::nullopt;
    const std::string_view text = value->second;
    double duration = 0;
    // The stored text is C-formatted whatever the locale: read as such. A new database's "U" is no poll.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), duration);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return RecordedPoll{static_cast<int64_t>(read->lastUpdate), duration};
}

bool StationDb::MoveTo(const fs::path& rrdFolder) {
    if (remote_) return true;
    const fs::path target = rrdFolder / kStationDbName;
    std::error_code ec;
    if (target == path_) return true;
    if (path_ == former_) former_.clear();  // it goes under its own name
    if (fs::exists(path_, ec) && !fs::exists(target, ec)) {
        fs::rename(path_, target, ec);
        if (ec) {
            // Another file system: copied, then the old one removed.
            std::error_code copyEc;
            if (!fs::copy_file(path_, target, copyEc)) {
                DIAG_LOG(log_, warning) << "Cannot move " << path_.string() << " to " << target.string() << ": "
                                        << copyEc.message();
                path_ = target;
                return false;
            }
            fs::remove(path_, copyEc);
        }
    }
    path_ = target;
    return true;
}

bool StationDb::LeaveFormerName() {
    if (former_.empty()) return true;
    const fs::path target = former_.parent_path() / kStationDbName;
    std::error_code ec;
    if (fs::exists(target, ec)) {
        DIAG_LOG(log_, warning) << "Cannot rename " << former_.string() << ": " << target.string() << " is in the way";
        return false;
    }
    fs::rename(former_, target, ec);
    if (ec) {
        DIAG_LOG(log_, warning) << "Cannot rename " << former_.string() << " to " << target.string() << ": "
                                << ec.message();
        return false;
    }
    DIAG_LOG(log_, info) << "A unit's folder needs the name " << former_.string()
                         << ": the station's poll figures kept there are now " << target.string();
    if (path_ == former_) path_ = target;
    former_.clear();
    return true;
}

}  // namespace kestal
