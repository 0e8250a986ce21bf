/*
 * Keeps one row of poll figures per poll in an RRD file and reads the newest one back. The list of
 * parameters built in StationStatisticsType drives everything: Create makes one data source from
 * each, in list order, and Record appends its numbers in that same order, since an update names no
 * sources and is matched by position. Record tries the caching daemon first when there is one and
 * falls back to the file; LastPoll flushes the daemon before it reads. MoveTo changes the path
 * that the other methods use.
 */
#include "store/station_db.h"

#include <rrd.h>

#include <charconv>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

#include "store/database_templates.h"
#include "store/rrd_cache.h"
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

HistoryBoard StationHistory(const fs::path& rrdFolder) {
    HistoryBoard board;
    board.key = BoardKey{0};
    board.type = &StationStatisticsType();
    board.database = rrdFolder / kStationDbName;
    return board;
}

// An empty address leaves cache_ null, and Record and LastPoll then work on the file alone.
StationDb::StationDb(const fs::path& rrdFolder, const std::string& cacheAddress)
    : path_(rrdFolder / kStationDbName),
      cache_(cacheAddress.empty() ? nullptr : std::make_unique<RrdCache>(cacheAddress)) {}

StationDb::~StationDb() = default;

// Each parameter becomes a definition such as "DS:duration:GAUGE:1200:0:U", followed by the
// archives. Returns "" on success and never an empty text on failure, because Record tells the two
// apart by that.
std::string StationDb::Create() {
    std::vector<std::string> definitions;
    for (const board_type::BoardParam& param : StationStatisticsType().params)
        definitions.push_back("DS:" + param.name + ":" + param.source_type + kDataSourceTail);
    definitions.insert(definitions.end(), std::begin(kArchives), std::end(kArchives));
    // These pointers lead into the strings of `definitions`, which must not be changed or extended
    // until the library call is over.
    std::vector<const char*> argv;
    for (const std::string& d : definitions) argv.push_back(d.c_str());
    // As the units' databases: begun ten seconds ago, so that an update right away is accepted.
    const int status = rrd_create_r2(path_.c_str(), kDatabaseStep, std::time(nullptr) - 10, /*no_overwrite=*/1,
                                     /*sources=*/nullptr, /*template=*/nullptr, static_cast<int>(argv.size()),
                                     argv.data());
    const std::string error = TakeRrdError(log_);
    return status == 0 ? std::string() : (error.empty() ? std::string("cannot create the database") : error);
}

std::string StationDb::Record(const PollStatistics& figures, std::time_t time) {
    std::error_code ec;
    if (!fs::exists(path_, ec)) {
        // A failed creation ends here: there would be no file for the update to go to.
        if (std::string error = Create(); !error.empty()) return error;
    }
    std::string text = std::to_string(static_cast<long long>(time));
    AppendNumber(text, figures.duration, 3);
    // Same order as the parameters after "duration". The counts are written without decimals.
    for (const double count : {double(figures.unitsAsked), double(figures.unitsAnswered), double(figures.unitsSilent),
                               double(figures.requests), double(figures.retries), double(figures.timeouts),
                               double(figures.databasesWritten)})
        AppendNumber(text, count, 0);
    if (cache_) {
        // One call is one round: without this, a daemon missed at an earlier poll would never be
        // tried again.
        cache_->NewRound();
        std::string refusal;
        const RrdCache::Outcome outcome = cache_->Update(path_, text, &refusal);
        if (outcome == RrdCache::Outcome::Done) return {};
        // A refusal is final for this poll: the daemon was reached and rejected the row, so it is
        // not written directly as well.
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

// Picks the duration out of the last update stored in the file. A failed flush is ignored, and the
// answer is then the last row that reached the file.
std::optional<RecordedPoll> StationDb::LastPoll() {
    std::error_code ec;
    if (!fs::exists(path_, ec)) return std::nullopt;
    if (cache_) cache_->Flush(path_);  // the daemon may hold the last update
    time_t last = 0;
    unsigned long count = 0;
    char** names = nullptr;
    char** values = nullptr;
    const int status = rrd_lastupdate_r(path_.c_str(), &last, &count, &names, &values);
    TakeRrdError(log_);
    if (status != 0) return std::nullopt;
    std::optional<RecordedPoll> poll;
    for (unsigned long i = 0; i < count; ++i) {
        const std::string_view value = values[i];
        // A new database has "U" here, which does not parse as a number, so `poll` stays empty.
        double duration = 0;
        // The stored text is C-formatted whatever the locale: read as such.
        if (names[i] == StationStatisticsType().params[0].name && last > 0 &&
            std::from_chars(value.data(), value.data() + value.size(), duration).ec == std::errc{})
            poll = RecordedPoll{static_cast<int64_t>(last), duration};
        // The library allocated each name and value as well as the two arrays, so all of them are
        // released, the arrays last.
        rrd_freemem(names[i]);
        rrd_freemem(values[i]);
    }
    rrd_freemem(names);
    rrd_freemem(values);
    return poll;
}

// A missing file or one already in the new place counts as success, and in the second case the old
// file stays where it is.
bool StationDb::MoveTo(const fs::path& rrdFolder) {
    const fs::path target = rrdFolder / kStationDbName;
    std::error_code ec;
    if (target == path_) return true;
    if (fs::exists(path_, ec) && !fs::exists(target, ec)) {
        fs::rename(path_, target, ec);
        if (ec) {
            // Another file system: copied, then the old one removed.
            std::error_code copyEc;
            if (!fs::copy_file(path_, target, copyEc)) {
                DIAG_LOG(log_, warning) << "Cannot move " << path_.string() << " to " << target.string() << ": "
                                        << copyEc.message();
                // The new path is taken even after a failure, so the next Record starts a fresh
                // database there while the old file keeps its history.
                path_ = target;
                return false;
            }
            fs::remove(path_, copyEc);
        }
    }
    path_ = target;
    return true;
}

}  // namespace kestal
