#include "store/remote_databases.h"

#include <rrd.h>
extern "C" {  // the client header declares no C linkage of its own
#include <rrd_client.h>
}

#include <charconv>
#include <system_error>
#include <utility>

#include "platform/local_time.h"
#include "store/rrd_error.h"

namespace kestal {

namespace fs = std::filesystem;

// The daemon's answers are logged as notes: what they cost is reported by the store.
using boost::log::trivial::info;

namespace {

// The time an update text begins with; -1 when it has none.
long long UpdateTime(const std::string& text) {
    // Parsing stops at the first character that is not part of the number: "1700000000:21.5" gives
    // 1700000000, while "N:5" gives -1.
    long long time = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), time);
    return ec == std::errc{} && end != text.data() ? time : -1;
}

std::string DurationText(std::time_t seconds) {
    // Rounds to the nearest minute: 29 s stays in seconds, 30 s becomes 1 minute, and 3599 s
    // becomes 60 minutes, shown as 1 hour 0 minutes.
    const long long minutes = (static_cast<long long>(seconds) + 30) / 60;
    if (minutes < 1) return std::to_string(static_cast<long long>(seconds)) + " с";
    if (minutes < 60) return std::to_string(minutes) + " мин";
    return std::to_string(minutes / 60) + " ч " + std::to_string(minutes % 60) + " мин";
}

}  // namespace

RemoteDatabases::RemoteDatabases(std::string address, fs::path root, fs::path spoolFile)
    : address_(std::move(address)), root_(std::move(root)), spool_(std::move(spoolFile)) {}

RemoteDatabases::~RemoteDatabases() {
    // Saved first, so that waiting work outlives the process. The connection belongs to the whole
    // process and is closed only if it leads to this address.
    if (!spool_.Save()) DIAG_LOG(log_, warning) << "Cannot write " << spool_.File().string();
    if (rrdc_is_connected(address_.c_str())) rrdc_disconnect();
    TakeRrdError(log_, info);
}

std::string RemoteDatabases::LoadSpool() {
    std::string problem = spool_.Load();
    if (!spool_.Empty()) {
        // The outage goes on from its recorded start, so its reported length includes the time
        // before this run.
        outageStart_ = spool_.OutageStart();
        DIAG_LOG(log_, warning) << spool_.FileSize() << " spooled database operations for rrdcached " << address_
                                << " wait in " << spool_.File().string();
    }
    return problem;
}

bool RemoteDatabases::Connected() {
    // After one failure no further connection is tried until BeginRound clears the flag; otherwise
    // each operation of the round could wait for a dead daemon.
    if (unreachable_) return false;
    if (rrdc_is_connected(address_.c_str())) return true;
    const bool connected = rrdc_connect(address_.c_str()) == 0 && rrdc_is_connected(address_.c_str());
    TakeRrdError(log_, info);
    if (!connected) ConnectionLost();
    return connected;
}

// May run twice for one failure, once from Connected or Exists and again from the caller. That is
// harmless: the warning depends on the flag, the start time is set once, and the exchange leaves
// taken_ empty, so nothing is spooled twice.
void RemoteDatabases::ConnectionLost() {
    if (!unreachable_)
        DIAG_LOG(log_, warning) << "rrdcached " << address_ << " cannot be reached: database operations are spooled to "
                                << spool_.File().string();
    unreachable_ = true;
    if (outageStart_ == 0) outageStart_ = std::time(nullptr);
    spool_.Prepend(std::exchange(taken_, {}));
    // What the replay handed over may be lost as well: the file stays, to be replayed again.
    fileDelivered_ = false;
}

RemoteDatabases::Answer RemoteDatabases::Exists(const fs::path& database) {
    if (!Connected()) return Answer::Unknown;
    const time_t last = rrdc_last(database.c_str());
    TakeRrdError(log_, info);
    if (last >= 0) return Answer::Yes;
    // A negative answer over a connection that still stands means that the daemon does not have
    // the database; with the connection gone, nothing is known.
    if (rrdc_is_connected(address_.c_str())) return Answer::No;
    ConnectionLost();
    return Answer::Unknown;
}

RemoteDatabases::Outcome RemoteDatabases::Send(const SpooledWork& work, std::string* error) {
    if (!Connected()) return Outcome::Spooled;
    const std::string path = work.path;
    int status = 0;
    if (work.kind == SpooledWork::Kind::Update) {
        const char* values[] = {work.text.c_str()};
        status = rrdc_update(path.c_str(), 1, values);
    } else {
        if (!root_.empty()) {
            // Over a unix socket the client library resolves the name here: its folder must exist.
            std::error_code ec;
            fs::create_directories(fs::path(path).parent_path(), ec);
        }
        const Answer exists = Exists(path);
        if (exists == Answer::Unknown) return Outcome::Spooled;
        // An existing database counts as success, so a creation can be replayed after it has
        // already gone through.
        if (exists == Answer::Yes) return Outcome::Done;
        std::vector<const char*> argv;
        for (const std::string& d : work.definitions) argv.push_back(d.c_str());
        status = rrdc_create_r2(path.c_str(), work.step, work.start, /*no_overwrite=*/1, nullptr, nullptr,
                                static_cast<int>(argv.size()), argv.data());
    }
    if (status == 0) {
        TakeRrdError(log_, info);
        return Outcome::Done;
    }
    const std::string why = TakeRrdError(log_, info);
    // The client drops a connection that failed; a daemon that answered with a reason keeps it.
    if (!rrdc_is_connected(address_.c_str())) return Outcome::Spooled;
    if (error) *error = why;
    return Outcome::Refused;
}

bool RemoteDatabases::Create(const fs::path& database, std::time_t start, unsigned long step,
                             const std::vector<std::string>& definitions, std::string* error) {
    SpooledWork work{SpooledWork::Kind::Create, database.string(), {}, start, step, definitions};
    // Spooled work counts as accepted, so the caller gets true although the daemon has not yet
    // seen it.
    if (MustSpool()) {
        spool_.Add(std::move(work));
        return true;
    }
    switch (Send(work, error)) {
        case Outcome::Done: taken_.push_back(std::move(work)); return true;
        case Outcome::Refused: return false;
        case Outcome::Spooled: break;
    }
    // The order matters: ConnectionLost puts the round's earlier work back before this piece is
    // added. If A and B were taken and C fails, the spool receives A, B, C.
    ConnectionLost();
    spool_.Add(std::move(work));
    return true;
}

RemoteDatabases::Outcome RemoteDatabases::Update(const fs::path& database, const std::string& text,
                                                 std::string* error) {
    SpooledWork work{SpooledWork::Kind::Update, database.string(), text, 0, 0, {}};
    if (MustSpool()) {
        spool_.Add(std::move(work));
        return Outcome::Spooled;
    }
    const Outcome outcome = Send(work, error);
    if (outcome == Outcome::Done) taken_.push_back(std::move(work));
    // A refusal is returned to the caller and not spooled; the same text would wait there only to
    // be sent again.
    if (outcome != Outcome::Spooled) return outcome;
    ConnectionLost();
    spool_.Add(std::move(work));
    return Outcome::Spooled;
}

std::optional<DatabaseInfo> RemoteDatabases::Info(const fs::path& database) {
    if (!Connected()) return std::nullopt;
    // The daemon answers INFO from the file: its pending updates of it go there first.
    rrdc_flush(database.c_str());
    TakeRrdError(log_, info);
    rrd_info_t* answer = rrdc_info(database.c_str());
    TakeRrdError(log_, info);
    if (!answer) {
        if (!rrdc_is_connected(address_.c_str())) ConnectionLost();
        return std::nullopt;
    }
    DatabaseInfo read = ReadDatabaseInfo(answer);
    rrd_info_free(answer);
    return read;
}

bool RemoteDatabases::AlreadyDelivered(const SpooledWork& work) {
    const long long time = UpdateTime(work.text);
    // INFO's last update is the update's own time; LAST would answer the start of its step.
    const std::optional<DatabaseInfo> read = Info(work.path);
    return time >= 0 && read && read->lastUpdate == time;
}

RemoteDatabases::Outcome RemoteDatabases::ReplayOne(const SpooledWork& work, size_t& replayed) {
    std::string error;
    const Outcome outcome = Send(work, &error);
    if (outcome == Outcome::Spooled) return outcome;
    const bool update = work.kind == SpooledWork::Kind::Update;
    if (outcome == Outcome::Refused && (!update || !AlreadyDelivered(work))) {
        DIAG_LOG(log_, warning) << "rrdcached " << address_ << " refused a spooled operation on " << work.path << ": "
                                << error;
        failures_.Add(work.path + ": " + error);
    }
    if (update) ++replayed;
    return outcome;
}

void RemoteDatabases::Replay() {
    if (spool_.Empty() || !Connected()) return;
    DIAG_LOG(log_, info) << "Replaying " << spool_.FileSize() + spool_.PendingSize()
                         << " spooled database operations to rrdcached " << address_;
    size_t replayed = 0;
    const bool all = spool_.ForEachInFile(
        [&](const SpooledWork& work) { return ReplayOne(work, replayed) != Outcome::Spooled; });
    if (!all) {
        ConnectionLost();
        return;
    }
    fileDelivered_ = true;
    // What waited behind the file since it was last saved (made outside a round: the databases of units
    // registered before the poll's updates) follows it, as the round's own: once it is delivered nothing
    // is left to wait for, and the round's work goes straight to the daemon.
    std::vector<SpooledWork> waiting = spool_.TakePending();
    for (size_t i = 0; i < waiting.size(); ++i) {
        // Taken before it is sent: a connection that breaks on the way puts it back, before the rest.
        taken_.push_back(std::move(waiting[i]));
        if (ReplayOne(taken_.back(), replayed) == Outcome::Spooled || unreachable_) {
            ConnectionLost();
            for (size_t rest = i + 1; rest < waiting.size(); ++rest) spool_.Add(std::move(waiting[rest]));
            return;
        }
    }
    replayedInRound_ = replayed;
}

bool RemoteDatabases::MustSpool() const {
    // Work a failed save left waiting goes first as well.
    return unreachable_ || (spool_.FileSize() > 0 && !fileDelivered_) || spool_.PendingSize() > 0;
}

void RemoteDatabases::BeginRound() {
    taken_.clear();
    // Cleared before Replay, which would otherwise give up at once in Connected.
    unreachable_ = false;
    fileDelivered_ = false;
    Replay();
}

std::string RemoteDatabases::EndRound() {
    taken_.clear();
    // The file is dropped only if the connection held to the end of the round. Its count is added
    // only when the drop succeeds, so a file that is replayed again is not counted twice.
    if (fileDelivered_ && !unreachable_ && spool_.DropFile()) replayed_ += replayedInRound_;
    replayedInRound_ = 0;
    fileDelivered_ = false;
    // Comes after the drop, so that it deals with what still waits.
    if (!spool_.Save()) {
        DIAG_LOG(log_, warning) << "Cannot write " << spool_.File().string();
        failures_.Add(spool_.File().string() + ": cannot write the file");
    }
    // The outage is over only when the daemon answered and nothing waits any more; until then its
    // start and count are carried into the next round.
    if (unreachable_ || !spool_.Empty() || outageStart_ == 0) return {};
    const std::time_t now = std::time(nullptr);
    std::string told = "Сервер баз RRD " + address_ + " был недоступен с " +
                       LocalTimeText(outageStart_, "%d.%m.%Y %H:%M:%S") + " до " +
                       LocalTimeText(now, "%H:%M:%S") + " (" + DurationText(now - outageStart_) +
                       "); отложенные обновления переданы: " + std::to_string(replayed_) + ".";
    DIAG_LOG(log_, warning) << "rrdcached " << address_ << " answers again; " << replayed_ << " spooled updates replayed";
    outageStart_ = 0;
    replayed_ = 0;
    return told;
}

// Hands over the collected failures and leaves an empty set, so each one is reported once.
WriteFailures RemoteDatabases::TakeWriteFailures() { return std::exchange(failures_, WriteFailures{}); }

}  // namespace kestal
