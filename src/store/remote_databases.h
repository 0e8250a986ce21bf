#pragma once
// The station's databases kept by an RRD caching daemon, perhaps on another machine: every database is
// created, updated and asked for its last update through the daemon, named relative to the daemon's
// base folder ("<unit folder>/<slot>.rrd"), or under the daemon's base folder as this machine sees it
// for a unix socket. Graphs and exports read them through the daemon too (RRDtool's --daemon).
//
// Nothing is lost while the daemon is away: what it does not take (it is down, unreachable, the
// connection broke) goes, in order, to the spool (UpdateSpool) and is replayed, in order, at the start
// of the next round of updates that finds the daemon answering, before that round's own updates. A
// connection that breaks during a round leaves it unknown what the daemon kept of the round (it may
// not have written its journal yet), so the whole round goes to the spool; an update the daemon
// already has (refused, and the database's last update, as the daemon's INFO tells it, is its own
// time) counts as delivered when it is replayed. An update older than its database's last update is
// reported, never silently dropped. Work given outside a round (the databases of units registered
// before a poll's updates) waits behind a spool that is not replayed yet, and is replayed after it.
//
// The RRD library keeps one daemon connection per process and locks it for each request; the store
// uses this object on one thread.
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/write_failures.h"
#include "platform/diag_log.h"
#include "store/database_info.h"
#include "store/update_spool.h"

namespace kestal {

class RemoteDatabases {
public:
    // `root`: what every database name begins with ("" for a daemon over TCP). `spoolFile`: where the
    // spool is kept in the station folder.
    RemoteDatabases(std::string address, std::filesystem::path root, std::filesystem::path spoolFile);
    ~RemoteDatabases();
    RemoteDatabases(const RemoteDatabases&) = delete;
    RemoteDatabases& operator=(const RemoteDatabases&) = delete;

    const std::string& Address() const { return address_; }
    // The folder, as the daemon names it, of the databases of a unit folder name.
    std::filesystem::path UnitFolder(const std::string& unitFolderName) const { return root_ / unitFolderName; }
    // A database's name as the daemon has it, from its name in the daemon's base folder.
    std::filesystem::path DatabaseName(const std::string& name) const { return root_ / name; }

    // Reads the spool a former run left; a sentence for the operator when it was damaged.
    std::string LoadSpool();

    // Whether the daemon has the database. Unknown: the daemon cannot be reached.
    enum class Answer { Yes, No, Unknown };
    Answer Exists(const std::filesystem::path& database);

    // Creates the database unless the daemon has it (no_overwrite); spooled when the daemon cannot be
    // reached. False when the daemon refused (`error` says why).
    bool Create(const std::filesystem::path& database, std::time_t start, unsigned long step,
                const std::vector<std::string>& definitions, std::string* error);

    enum class Outcome { Done, Spooled, Refused };
    Outcome Update(const std::filesystem::path& database, const std::string& text, std::string* error);

    // The database's INFO as the daemon has it, its pending updates written first; none when the daemon
    // cannot be reached or does not have the database.
    std::optional<DatabaseInfo> Info(const std::filesystem::path& database);

    // Begins a round of updates (a poll): a daemon found away in the last round is tried again, and the
    // spool, if any, is replayed first.
    void BeginRound();
    // Ends it: the spool is saved when it changed. Returns the sentence for the operator once an
    // outage is over (its length and how much was replayed), else "".
    std::string EndRound();
    // The daemon could not be reached in this round.
    bool Unreachable() const { return unreachable_; }
    size_t Spooled() const { return spool_.FileSize() + spool_.PendingSize(); }

    // Replayed updates the daemon refused, and a spool file that could not be written.
    WriteFailures TakeWriteFailures();

private:
    bool Connected();
    // The connection broke: the round so far goes back to the spool, before what is there.
    void ConnectionLost();
    // Hands one piece of work to the daemon. Done, Refused (with `error`) or, when the daemon could
    // not be reached, Spooled (the caller spools it).
    Outcome Send(const SpooledWork& work, std::string* error);
    // A replayed update the daemon refused: delivered before when the database's last update is its
    // own time.
    bool AlreadyDelivered(const SpooledWork& work);
    // Hands the spool's work to the daemon, the file's and then what waits behind it; the round's own
    // work then goes straight to the daemon.
    void Replay();
    // Replays one piece of work: a refusal is reported unless the daemon has the update already.
    // Spooled when the daemon could not be reached. Counts a replayed update in `replayed`.
    Outcome ReplayOne(const SpooledWork& work, size_t& replayed);
    // Work must wait in the spool: the daemon is away, or the file holds older work not yet delivered.
    bool MustSpool() const;

    std::string address_;
    std::filesystem::path root_;
    UpdateSpool spool_;
    std::vector<SpooledWork> taken_;  // what the daemon took in this round
    bool unreachable_ = false;
    bool fileDelivered_ = false;  // this round handed the whole file to the daemon
    std::time_t outageStart_ = 0;  // of the outage the spool holds, 0 when there is none
    size_t replayed_ = 0;          // updates replayed in the outage's end
    size_t replayedInRound_ = 0;  // spooled updates this round replayed
    WriteFailures failures_;
    DiagLogger log_;
};

}  // namespace kestal
