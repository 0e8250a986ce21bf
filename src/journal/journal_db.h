#pragma once
// The alarm journal's database: data/journal.sqlite of the station folder, an embedded SQLite
// database in WAL mode (a reader never waits for the poll that writes, and a kill leaves the last
// committed poll whole). Each poll's events are written in one transaction (Begin/Commit).
//
// A journal that cannot be opened or read as one (damaged, not a database) is set aside as
// "journal.sqlite.damaged" and a new one begun; `SetAside()` tells the caller so that it can tell the
// operator. Nothing else of the station is touched by it.
//
// One object is one connection, used by one thread; the window, the poll and kestal-cli each open
// their own. Every value reaches SQL as a bound parameter.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/event_filter.h"
#include "model/journal_event.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kestal {

class JournalDb {
public:
    // Opens (and creates) the journal at `path`. ReadOnly opens an existing journal only, writes
    // nothing and sets nothing aside (for reading commands).
    enum class Access { ReadWrite, ReadOnly };
    explicit JournalDb(const std::filesystem::path& path, Access access = Access::ReadWrite);
    ~JournalDb();
    JournalDb(const JournalDb&) = delete;
    JournalDb& operator=(const JournalDb&) = delete;

    // True when the journal is open and usable.
    bool IsOpen() const { return db_ != nullptr; }
    // Where a damaged journal was set aside at opening; empty when none was.
    const std::filesystem::path& SetAside() const { return setAside_; }
    // The last error, for the log; empty when none.
    const std::string& LastError() const { return error_; }

    // One transaction around a poll's writes.
    bool Begin();
    bool Commit();

    int64_t Add(const JournalEvent& event);
    void End(int64_t id, int64_t end);
    void SetWorst(int64_t id, double worst);
    // Notes a poll: the time availability counts polls by.
    void AddPoll(int64_t time);

    // The events that are still active.
    std::vector<JournalEvent> ActiveEvents();
    // The ids of the events the filter takes, sorted by the column (ties by id).
    std::vector<int64_t> QueryIds(const EventFilter& filter, EventColumn column, bool ascending);
    // The events of these ids, in the same order; ids no longer there are left out.
    std::vector<JournalEvent> Fetch(const std::vector<int64_t>& ids);
    std::optional<JournalEvent> Find(int64_t id);

    // Acknowledges the events not yet acknowledged among `ids`; returns how many.
    int Acknowledge(const std::vector<int64_t>& ids, int64_t when, const std::string& who);
    int AcknowledgeAll(int64_t when, const std::string& who);

    struct Counts {
        int active = 0;
        int unacknowledged = 0;
    };
    Counts Count();
    // For each unit with an active event: whether one is unacknowledged (true) or all are (false).
    std::vector<std::pair<int, bool>> UnitsInAlarm();

    // The share of polls from `since` on at which the unit answered, 0..1; nullopt when there was none.
    std::optional<double> Availability(int unitId, int64_t since);
    // The unit's silent periods that were active at or after `since`, newest first.
    std::vector<JournalEvent> SilentPeriods(int unitId, int64_t since);

    // Removes the events that ended before `before`, and the polls noted before it.
    int RemoveEndedBefore(int64_t before);

private:
    bool OpenFile(const std::filesystem::path& path, Access access);
    bool Execute(const char* sql);
    sqlite3_stmt* Prepare(const char* sql);
    // A statement of the poll's writes, prepared once and kept (reset, bindings cleared) until closing.
    sqlite3_stmt* Kept(const char* sql);
    void Fail(const char* what);
    void Close();

    sqlite3* db_ = nullptr;
    std::map<const char*, sqlite3_stmt*> kept_;
    std::filesystem::path setAside_;
    std::string error_;
};

// What the unit dialog says of a unit's availability: the share of polls it answered over the last
// day, week and month ("—" where no poll was), and its latest silent periods (at most three).
std::string AvailabilityText(JournalDb& journal, int unitId, int64_t now);

// The operator's messages about the journal file.
std::string JournalSetAsideText(const std::filesystem::path& keptAs);
std::string JournalUnusableText(const std::filesystem::path& path);

// The operator's login name, for acknowledgements.
std::string OperatorLogin();

}  // namespace kestal
