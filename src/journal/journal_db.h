#pragma once
// The alarm journal's database: data/journal.sqlite of the station folder, an embedded SQLite
// database in WAL mode (a reader never waits for the poll that writes, and a kill leaves the last
// committed poll whole). Each poll's events are written in one transaction (Begin/Commit).
//
// Damage of every kind counts: a file that is no database, a page that fails `PRAGMA quick_check` when
// the station's connection opens, tables that are not the journal's, and SQLITE_CORRUPT or
// SQLITE_NOTADB from any statement later. The station's own connection (ReadWrite) sets a damaged
// journal aside as "journal.sqlite.damaged" (".damaged.N" when that is taken), its -wal and -shm with
// it, and begins a new one: at opening by itself (`SetAside()` tells the caller, so that it can tell
// the operator), later when its owner calls BeginAnew() after Damaged(). The other connections never
// set it aside: they report the damage (Damaged()) and leave it to the station. Nothing else of the
// station is touched by it.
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
    // ReadWrite: the station's own connection, held by the writer of the station (the poll's): opens
    // and creates the journal, checks it whole and sets it aside when damaged.
    // Alongside: a connection beside the station's (the journal window, `kestal-cli ack`): reads and
    // acknowledges in an existing journal, checks its tables only and sets nothing aside.
    // ReadOnly: an existing journal, for reading commands: writes nothing, sets nothing aside.
    // Every connection says which it is: only one per station may be ReadWrite.
    enum class Access { ReadWrite, Alongside, ReadOnly };
    JournalDb(const std::filesystem::path& path, Access access);
    ~JournalDb();
    JournalDb(const JournalDb&) = delete;
    JournalDb& operator=(const JournalDb&) = delete;

    // True when the journal is open and usable.
    bool IsOpen() const { return db_ != nullptr; }
    // True once the journal was found damaged: at opening (then it is not open, or set aside and a new
    // one begun), or by a statement since, whose result is then not to be trusted.
    bool Damaged() const { return damaged_; }
    // Checks the whole journal now (PRAGMA quick_check), as the station's connection does at opening.
    // False when it is damaged (then Damaged()) or could not be checked.
    bool Check();
    // The station's connection, once Damaged(): closes the journal, sets it aside with its -wal and
    // -shm and begins a new one. Returns where it was kept (also SetAside() from then on); empty when it
    // could not be moved, and then the journal stays closed.
    std::filesystem::path BeginAnew();
    // True when the path names another file than the one this connection opened: the journal was set
    // aside and a new one begun by the station's connection. Such a connection is opened again.
    bool Moved() const;
    // Where a damaged journal was last set aside; empty when none was.
    const std::filesystem::path& SetAside() const { return setAside_; }
    // The last error, for the log; empty when none.
    const std::string& LastError() const { return error_; }

    // One transaction around a poll's writes.
    bool Begin();
    bool Commit();

    int64_t Add(const JournalEvent& event);
    void End(int64_t id, int64_t end);
    void SetWorst(int64_t id, double worst);
    // A quiet event becomes an alarm at `when`: unacknowledged, its marks kept.
    void Raise(int64_t id, int64_t when);
    // The upstream a suppressed silence is suppressed by, when another one above it is now silent.
    void SetSuppressedBy(int64_t id, int upstream, const std::string& name);
    void MarkFlapping(int64_t id);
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
    // The same for every event that waits for an acknowledgement (quiet ones need none).
    int AcknowledgeAll(int64_t when, const std::string& who);

    struct Counts {
        int active = 0;
        int unacknowledged = 0;  // quiet events need no acknowledgement: not counted
    };
    Counts Count();

    // The share of polls from `since` on at which the unit answered, 0..1; nullopt when there was none.
    std::optional<double> Availability(int unitId, int64_t since);
    // The unit's silent periods that were active at or after `since`, newest first.
    std::vector<JournalEvent> SilentPeriods(int unitId, int64_t since);
    // For each unit whose silence is still open, the polls noted since it began (the polls in a row it
    // answered none of), counted up to `atMost`; by unit id.
    std::map<int, int> SilentPolls(int atMost);

    // Removes the events that ended before `before`, and the polls noted before it.
    int RemoveEndedBefore(int64_t before);

private:
    // The queue of messages to send shares the connection and its transactions.
    friend class NoticeOutbox;

    bool OpenFile();
    // True when the database holds the journal's tables (or, for the station's connection, none yet);
    // tables of another kind mark the journal damaged.
    bool TablesFit();
    // Adds the marks' columns an earlier version's journal lacks (the station's connection, at opening).
    bool AddMarkColumns();
    // The columns an event is read from, and one mark's column, or what stands for it in a journal
    // without marks.
    std::string Columns() const;
    std::string Mark(const char* name) const;
    // Notes a result of SQLite: damage found by it marks the journal damaged. Returns `status`.
    int Note(int status);
    bool Execute(const char* sql);
    sqlite3_stmt* Prepare(const char* sql);
    // A statement of the poll's writes, prepared once and kept (reset, bindings cleared) until closing.
    sqlite3_stmt* CachedStatement(const char* sql);
    void Fail(const char* what);
    void Close();

    std::filesystem::path path_;
    Access access_;
    sqlite3* db_ = nullptr;
    std::map<const char*, sqlite3_stmt*> cachedStatements_;
    std::filesystem::path setAside_;
    std::string error_;
    bool damaged_ = false;
    bool hasMarks_ = false;  // the events table has the marks' columns
    // The file the connection opened, to tell whether the path still names it when it closes.
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
};

// What the unit dialog says of a unit's availability: the share of polls it answered over the last
// day, week and month ("—" where no poll was), and its latest silent periods (at most three).
std::string AvailabilityText(JournalDb& journal, int unitId, int64_t now);

// The operator's messages about the journal file: set aside (naming where it is kept), damaged (for a
// connection that leaves setting it aside to the station), not usable.
std::string JournalSetAsideText(const std::filesystem::path& keptAs);
std::string JournalDamagedText(const std::filesystem::path& path);
std::string JournalUnusableText(const std::filesystem::path& path);

// The operator's login name, for acknowledgements.
std::string OperatorLogin();

}  // namespace kestal
