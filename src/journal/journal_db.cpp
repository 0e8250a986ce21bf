/*
 * Keeps events, poll times and notices in one SQLite database and answers queries on them. Opening
 * for ReadWrite checks the file before writing to it, then creates missing tables and columns; the
 * other kinds of access take the tables as they find them. Writes made at each poll go through
 * cached statements and are grouped by the caller between Begin and Commit, while most queries
 * prepare a statement of their own. Damage met on the way is remembered in damaged_, which decides
 * how the connection is closed and whether the constructor replaces the journal through BeginAnew.
 */
#include "journal/journal_db.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "journal/sqlite_statement.h"
#include "platform/atomic_file.h"

namespace fs = std::filesystem;

namespace kestal {
namespace {

// Run at every ReadWrite opening, hence IF NOT EXISTS throughout. It does not alter an events
// table that is already there; columns added later belong in kMarkColumns. A NULL end_time means
// the event is active, a NULL acked_time that nobody has acknowledged it, and the partial indexes
// rest on those two tests. The UNIQUE constraint lets an event have one notice per channel,
// transition and seq.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS events(
  id INTEGER PRIMARY KEY,
  kind INTEGER NOT NULL,
  unit_id INTEGER NOT NULL,
  unit_name TEXT NOT NULL,
  slot INTEGER NOT NULL,
  board TEXT NOT NULL,
  parameter TEXT NOT NULL,
  param INTEGER NOT NULL,
  begin_time INTEGER NOT NULL,
  end_time INTEGER,
  worst REAL,
  lower REAL NOT NULL,
  upper REAL NOT NULL,
  acked_time INTEGER,
  acked_by TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS events_by_begin ON events(begin_time);
CREATE INDEX IF NOT EXISTS events_by_unit ON events(unit_id, kind, begin_time);
CREATE INDEX IF NOT EXISTS events_active ON events(end_time) WHERE end_time IS NULL;
CREATE INDEX IF NOT EXISTS events_unacked ON events(acked_time) WHERE acked_time IS NULL;
CREATE INDEX IF NOT EXISTS events_acked ON events(acked_time) WHERE acked_time IS NOT NULL;
CREATE TABLE IF NOT EXISTS polls(time INTEGER PRIMARY KEY);
CREATE TABLE IF NOT EXISTS notices(
  id INTEGER PRIMARY KEY,
  event_id INTEGER NOT NULL,
  channel TEXT NOT NULL,
  transition TEXT NOT NULL,
  seq INTEGER NOT NULL DEFAULT 0,
  due_time INTEGER NOT NULL,
  created_time INTEGER NOT NULL,
  state INTEGER NOT NULL DEFAULT 0,
  tries INTEGER NOT NULL DEFAULT 0,
  next_try INTEGER NOT NULL DEFAULT 0,
  last_error TEXT NOT NULL DEFAULT '',
  tried_time INTEGER,
  sent_time INTEGER,
  UNIQUE(event_id, channel, transition, seq));
CREATE INDEX IF NOT EXISTS notices_waiting ON notices(next_try) WHERE state < 2;
CREATE INDEX IF NOT EXISTS notices_by_event ON notices(event_id);
)sql";

// The marks of an event, added to journals of earlier versions when the station opens them. A journal
// that lacks them (read by a command before the station opened it) reads as holding events without
// marks.
struct MarkColumn {
    const char* name;
    const char* definition;
    const char* absent;  // what a query reads in its place from a journal without it
};
// The order is fixed: ReadEvent reads these as columns 15 to 20. SQLite adds a NOT NULL column to
// a table only with a default other than NULL, and `absent` equals that default, so an old event
// reads the same before and after the columns are added.
constexpr MarkColumn kMarkColumns[] = {
    {"suppressed_by", "INTEGER NOT NULL DEFAULT 0", "0"},
    {"suppressed_name", "TEXT NOT NULL DEFAULT ''", "''"},
    {"maintenance", "INTEGER NOT NULL DEFAULT 0", "0"},
    {"flapping", "INTEGER NOT NULL DEFAULT 0", "0"},
    {"quiet", "INTEGER NOT NULL DEFAULT 0", "0"},
    {"raised_time", "INTEGER", "NULL"},
};

// Columns 0 to 14 of ReadEvent, which goes by position. A column inserted here shifts all that
// follow, the marks included.
constexpr const char* kBaseColumns =
    "id, kind, unit_id, unit_name, slot, board, parameter, begin_time, end_time, worst, lower, upper, "
    "acked_time, acked_by, param";

// The row must come from a query that selects Columns(), in that order. A NULL end, worst value,
// acknowledgement time or raising time leaves its optional empty.
JournalEvent ReadEvent(const Statement& row) {
    JournalEvent event;
    event.id = row.Int(0);
    event.kind = static_cast<EventKind>(row.Int(1));
    event.unitId = static_cast<int>(row.Int(2));
    event.unitName = row.Text(3);
    event.slot = static_cast<int>(row.Int(4));
    event.board = row.Text(5);
    event.parameter = row.Text(6);
    event.begin = row.Int(7);
    if (!row.Null(8)) event.end = row.Int(8);
    if (!row.Null(9)) event.worst = row.Real(9);
    event.limits = {row.Real(10), row.Real(11)};
    if (!row.Null(12)) event.ackedAt = row.Int(12);
    event.ackedBy = row.Text(13);
    event.param = static_cast<int>(row.Int(14));
    event.suppressedBy = static_cast<int>(row.Int(15));
    event.suppressedByName = row.Text(16);
    event.maintenance = row.Int(17) != 0;
    event.flapping = row.Int(18) != 0;
    event.quiet = row.Int(19) != 0;
    if (!row.Null(20)) event.raisedAt = row.Int(20);
    return event;
}

// The ORDER BY term of a column; every term is one of these fixed texts.
const char* OrderTerm(EventColumn column) {
    switch (column) {
        case EventColumn::Begin: return "begin_time";
        // An active event sorts as if it ended at the greatest 64-bit time: last when ascending,
        // first when descending.
        case EventColumn::End: return "coalesce(end_time, 9223372036854775807)";
        // An active event's duration runs up to SQLite's own clock. strftime returns text, which
        // the subtraction turns into a number.
        case EventColumn::Duration: return "coalesce(end_time, strftime('%s','now')) - begin_time";
        case EventColumn::Unit: return "unit_name";
        case EventColumn::Slot: return "slot";
        case EventColumn::Parameter: return "parameter";
        case EventColumn::Worst: return "worst";
        case EventColumn::Bounds: return "lower";
        // Ranks 3 for active and unacknowledged, 2 for active and acknowledged, 1 for ended and
        // unacknowledged, 0 for ended and acknowledged.
        case EventColumn::State: return "(end_time IS NULL) * 2 + (acked_time IS NULL)";
        // An event without marks gives "00", one under maintenance "10", a flapping one "01"; a
        // suppressed event puts its suppressor's name before the digits.
        case EventColumn::Marks: return "suppressed_name || maintenance || flapping";
        case EventColumn::Kind: return "kind";
    }
    return "begin_time";
}

}  // namespace

// Only damage met with ReadWrite access leads to a new journal. After any other failure, such as a
// file that cannot be opened, the file is left in place and the connection is closed.
JournalDb::JournalDb(const fs::path& path, Access access) : path_(path), access_(access) {
    if (OpenFile()) return;
    if (access_ == Access::ReadWrite && damaged_)
        BeginAnew();
    else
        Close();
}

JournalDb::~JournalDb() { Close(); }

// Returns where the old journal was put, or an empty path when nothing was set aside. A path that
// is not empty does not prove that the new journal opened, since that is tried after the renaming.
fs::path JournalDb::BeginAnew() {
    if (access_ != Access::ReadWrite) return {};
    // The connection has to let go of the files before they are renamed. damaged_ is cleared only
    // further down, because Close reads it to skip the checkpoint.
    Close();
    // The damaged journal is kept for a look; its log and index files belong to it.
    const fs::path kept = SetAsideDamagedFile(path_);
    if (kept.empty()) {
        error_ = "the damaged journal " + path_.string() + " cannot be set aside";
        return {};
    }
    // SQLite finds these files by the database's name. Left behind, the old log would lie beside
    // the new journal; renamed with the same suffix, it still belongs to the kept file when that
    // is opened.
    for (const char* side : {"-wal", "-shm"}) {
        fs::path sideFile = path_;
        sideFile += side;
        fs::path keptSide = kept;
        keptSide += side;
        std::error_code ec;
        if (fs::exists(sideFile, ec)) fs::rename(sideFile, keptSide, ec);
    }
    setAside_ = kept;
    damaged_ = false;
    if (!OpenFile()) Close();
    return kept;
}

// Statements are finalised first, as sqlite3_close_v2 keeps a connection alive until its last
// statement is gone. A second call finds no statements and a null db_, so it does nothing.
void JournalDb::Close() {
    for (const auto& [sql, statement] : cachedStatements_) sqlite3_finalize(statement);
    cachedStatements_.clear();
    if (db_) {
        // A damaged journal, or one no longer at its path (set aside meanwhile by the station's
        // connection), is closed as it is: a checkpoint would write into the damage, and the log files
        // it removes afterwards go by name, which now are those of the journal at the path.
        if (damaged_ || Moved()) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db_);
    }
    db_ = nullptr;
    device_ = inode_ = 0;
}

// Compares the file now at the path with the device and inode noted when it was opened. A missing
// file counts as moved; an inode_ of 0 means that no identity was noted, and the answer is false.
bool JournalDb::Moved() const {
    struct stat now {};
    return inode_ != 0 && (::stat(path_.c_str(), &now) != 0 || now.st_dev != device_ || now.st_ino != inode_);
}

bool JournalDb::OpenFile() {
    // Only ReadWrite may create the file. Alongside can write, but fails when there is no journal
    // yet.
    const int flags = access_ == Access::ReadOnly   ? SQLITE_OPEN_READONLY
                      : access_ == Access::Alongside ? SQLITE_OPEN_READWRITE
                                                     : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // SQLITE_OPEN_NOMUTEX leaves the connection without a lock of its own, so two threads must not
    // use it at the same time. A failed open usually still yields a handle: Fail reads its
    // message, and the callers of OpenFile then Close it.
    if (Note(sqlite3_open_v2(path_.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr)) != SQLITE_OK) {
        Fail("open");
        return false;
    }
    if (struct stat file {}; ::stat(path_.c_str(), &file) == 0) {
        device_ = file.st_dev;
        inode_ = file.st_ino;
    }
    // Milliseconds: a lock held by another connection is waited for up to five seconds before a
    // statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    // These kinds of access create and add nothing. TablesFit accepts a database without an events
    // table, so the count is what makes opening fail on an empty one.
    if (access_ != Access::ReadWrite) return TablesFit() && Execute("SELECT count(*) FROM events");
    // NORMAL synchronisation in WAL mode: a crash of the program loses nothing committed; a crash of
    // the machine may lose the last polls' events, never the journal. The tables are made in one
    // transaction, so that a journal holds all of them or none.
    // A damaged journal is found before anything is written to it: it is set aside as it was.
    return Check() && TablesFit() && Execute("PRAGMA journal_mode=WAL") && Execute("PRAGMA synchronous=NORMAL") &&
           Execute("BEGIN IMMEDIATE") && Execute(kSchema) && AddMarkColumns() && Execute("COMMIT") &&
           Execute("SELECT count(*) FROM events");
}

// Runs inside OpenFile's transaction: after a failure COMMIT is not reached, and closing the
// connection rolls back the columns added so far. A new journal passes here too, since kSchema
// creates events without the marks.
bool JournalDb::AddMarkColumns() {
    if (hasMarks_) return true;
    std::set<std::string> present;
    {
        Statement select(damaged_, Prepare("SELECT name FROM pragma_table_info('events')"));
        while (select.Row()) present.insert(select.Text(0));
    }
    for (const MarkColumn& column : kMarkColumns) {
        // SQLite refuses to add a column that exists. Skipping those present lets a table that has
        // only some of the marks be completed.
        if (present.count(column.name)) continue;
        const std::string sql = std::string("ALTER TABLE events ADD COLUMN ") + column.name + " " + column.definition;
        if (!Execute(sql.c_str())) return false;
    }
    hasMarks_ = true;
    return true;
}

// Gives the same number of columns in the same order either way, so ReadEvent needs no second
// form. Without marks the list ends in 0, '', 0, 0, 0, NULL.
std::string JournalDb::Columns() const {
    std::string columns = kBaseColumns;
    for (const MarkColumn& column : kMarkColumns) columns += std::string(", ") + (hasMarks_ ? column.name : column.absent);
    return columns;
}

// For use in conditions. Without marks, the test for quiet events becomes "0 = 0" and lets every
// event through, while the test for flapping becomes "0 <> 0" and finds none. A name that is not
// in kMarkColumns comes back unchanged.
std::string JournalDb::Mark(const char* name) const {
    if (hasMarks_) return name;
    for (const MarkColumn& column : kMarkColumns)
        if (std::string_view(column.name) == name) return column.absent;
    return name;
}

bool JournalDb::Check() {
    // Pages the connection keeps would be checked as it read them, not as the file holds them now.
    if (db_) sqlite3_db_release_memory(db_);
    Statement check(damaged_, Prepare("PRAGMA quick_check"));
    if (!check) return false;
    // A sound database gives the single row "ok", a damaged one a row per problem, of which the
    // first is kept. No row at all means that the check itself failed, which by itself is not
    // taken as damage.
    if (!check.Row()) {
        Fail("quick_check");
        return false;
    }
    const std::string verdict = check.Text(0);
    if (verdict == "ok") return true;
    damaged_ = true;
    error_ = "quick_check: " + verdict;
    return false;
}

// Passes a database with no tables yet, and one whose events table has more columns than needed. A
// database with other tables, or without the required columns, is marked damaged although SQLite
// can read it; with ReadWrite access it is then set aside instead of being written to. Also
// settles hasMarks_, on which Columns, Mark and AddMarkColumns depend.
bool JournalDb::TablesFit() {
    const auto columns = [this](const char* sql) {
        std::set<std::string> names;
        Statement select(damaged_, Prepare(sql));
        while (select.Row()) names.insert(select.Text(0));
        return names;
    };
    // SQLite's internal tables are left out. An underscore matches any character in LIKE, so it is
    // escaped to stand for itself.
    const std::set<std::string> tables =
        columns("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!'");
    // After a damaged read the set of names may be incomplete, and nothing should be judged by it.
    if (damaged_) return false;
    const std::set<std::string> events = columns("SELECT name FROM pragma_table_info('events')");
    const std::set<std::string> polls = columns("SELECT name FROM pragma_table_info('polls')");
    if (damaged_) return false;
    static const std::set<std::string> kEventColumns = {
        "id",         "kind",     "unit_id", "unit_name", "slot",  "board",      "parameter", "param",
        "begin_time", "end_time", "worst",   "lower",     "upper", "acked_time", "acked_by"};
    // A later version may add columns; one without these is no journal of the station's.
    const bool foreign = std::any_of(tables.begin(), tables.end(), [](const std::string& name) {
        return name != "events" && name != "polls" && name != "notices";
    });
    // A table that does not exist has no columns to list, so its presence is tested first.
    // std::includes needs both ranges sorted, which std::set provides.
    const bool eventsFit = !tables.count("events") || std::includes(events.begin(), events.end(),
                                                                    kEventColumns.begin(), kEventColumns.end());
    const bool pollsFit = !tables.count("polls") || polls.count("time");
    // All the marks must be there: a table with only some of them is treated as having none until
    // AddMarkColumns completes it.
    hasMarks_ = std::all_of(std::begin(kMarkColumns), std::end(kMarkColumns),
                            [&events](const MarkColumn& column) { return events.count(column.name) > 0; });
    if (foreign || !eventsFit || !pollsFit) {
        damaged_ = true;
        error_ = "the database's tables are not those of the alarm journal";
        return false;
    }
    return true;
}

// Passes the status through, so that a call can be wrapped and compared in one expression. It only
// ever sets damaged_; BeginAnew clears it.
int JournalDb::Note(int status) {
    if (IsDamage(status)) damaged_ = true;
    return status;
}

// Call it right after the failing call: sqlite3_errmsg describes the connection's latest one.
void JournalDb::Fail(const char* what) {
    error_ = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
}

// SQLite allocates the message, so it is copied into error_ before sqlite3_free releases it;
// freeing null does nothing.
bool JournalDb::Execute(const char* sql) {
    if (!db_) return false;
    char* message = nullptr;
    const int status = Note(sqlite3_exec(db_, sql, nullptr, nullptr, &message));
    if (status != SQLITE_OK) error_ = message ? message : sqlite3_errstr(status);
    sqlite3_free(message);
    return status == SQLITE_OK;
}

sqlite3_stmt* JournalDb::Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (!db_ || Note(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr)) != SQLITE_OK) {
        Fail("prepare");
        return nullptr;
    }
    return statement;
}

// Keeps the statement for later polls, which saves parsing the same SQL again. It is reset and its
// bindings are cleared, because the last use may have left it in mid-run with old values.
// cachedStatements_ owns it until Close, so callers must not finalise it.
sqlite3_stmt* JournalDb::CachedStatement(const char* sql) {
    sqlite3_stmt*& statement = cachedStatements_[sql];
    if (!statement) statement = Prepare(sql);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return statement;
}

// IMMEDIATE takes the write lock at once. A clash with another writer shows up here, not halfway
// through a poll's events.
bool JournalDb::Begin() { return Execute("BEGIN IMMEDIATE"); }

bool JournalDb::Commit() { return Execute("COMMIT"); }

// Returns the new row's id, or 0 on failure; SQLite numbers these rows from 1, so 0 is free to
// mean "no event". The given event's id, acknowledgement and raising time are not stored: a row
// starts unacknowledged and not raised.
int64_t JournalDb::Add(const JournalEvent& event) {
    static constexpr const char* kInsert =
        "INSERT INTO events(kind, unit_id, unit_name, slot, board, parameter, begin_time, end_time, worst, lower, "
        "upper, param, suppressed_by, suppressed_name, maintenance, flapping, quiet) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)";
    Statement insert(damaged_, CachedStatement(kInsert), false);
    if (!insert) return 0;
    insert.Bind(1, static_cast<int64_t>(event.kind)).Bind(2, int64_t{event.unitId}).Bind(3, event.unitName);
    insert.Bind(4, int64_t{event.slot}).Bind(5, event.board).Bind(6, event.parameter).Bind(7, event.begin);
    if (event.end) insert.Bind(8, *event.end); else insert.BindNull(8);
    if (event.worst) insert.Bind(9, *event.worst); else insert.BindNull(9);
    insert.Bind(10, event.limits.first).Bind(11, event.limits.second).Bind(12, int64_t{event.param});
    insert.Bind(13, int64_t{event.suppressedBy}).Bind(14, event.suppressedByName);
    insert.Bind(15, int64_t{event.maintenance}).Bind(16, int64_t{event.flapping}).Bind(17, int64_t{event.quiet});
    if (!insert.Done()) {
        Fail("add");
        return 0;
    }
    return sqlite3_last_insert_rowid(db_);
}

// An unknown id changes no row and is not reported; a second call replaces the end time. A failure
// is left in error_ alone, as in the other updates below.
void JournalDb::End(int64_t id, int64_t end) {
    static constexpr const char* kEnd = "UPDATE events SET end_time = ?1 WHERE id = ?2";
    Statement update(damaged_, CachedStatement(kEnd), false);
    if (update && !update.Bind(1, end).Bind(2, id).Done()) Fail("end");
}

// Stores the value without comparing it to the one there: the caller decides which is worse.
void JournalDb::SetWorst(int64_t id, double worst) {
    static constexpr const char* kWorst = "UPDATE events SET worst = ?1 WHERE id = ?2";
    Statement update(damaged_, CachedStatement(kWorst), false);
    if (update && !update.Bind(1, worst).Bind(2, id).Done()) Fail("worst");
}

// An acknowledgement given while the event was quiet is dropped. Count and the unacknowledged
// filter require both quiet = 0 and no acked_time, so the event would otherwise not wait for the
// operator.
void JournalDb::Raise(int64_t id, int64_t when) {
    static constexpr const char* kRaise =
        "UPDATE events SET quiet = 0, raised_time = ?1, acked_time = NULL, acked_by = '' WHERE id = ?2";
    Statement update(damaged_, CachedStatement(kRaise), false);
    if (update && !update.Bind(1, when).Bind(2, id).Done()) Fail("raise");
}

// Changes only who suppresses the event; whether it is quiet stays as it was.
void JournalDb::SetSuppressedBy(int64_t id, int upstream, const std::string& name) {
    static constexpr const char* kSuppressed = "UPDATE events SET suppressed_by = ?1, suppressed_name = ?2 WHERE id = ?3";
    Statement update(damaged_, CachedStatement(kSuppressed), false);
    if (update && !update.Bind(1, int64_t{upstream}).Bind(2, name).Bind(3, id).Done()) Fail("suppressed");
}

void JournalDb::MarkFlapping(int64_t id) {
    static constexpr const char* kFlapping = "UPDATE events SET flapping = 1 WHERE id = ?1";
    Statement update(damaged_, CachedStatement(kFlapping), false);
    if (update && !update.Bind(1, id).Done()) Fail("flapping");
}

// The time is the primary key, so two polls noted at the same time count as one in Availability.
void JournalDb::AddPoll(int64_t time) {
    Statement insert(damaged_, Prepare("INSERT OR IGNORE INTO polls(time) VALUES(?1)"));
    if (insert && !insert.Bind(1, time).Done()) Fail("poll");
}

// Only the missing end counts: quiet and acknowledged events are returned as well.
std::vector<JournalEvent> JournalDb::ActiveEvents() {
    const std::string sql = "SELECT " + Columns() + " FROM events WHERE end_time IS NULL ORDER BY id";
    Statement select(damaged_, Prepare(sql.c_str()));
    std::vector<JournalEvent> events;
    while (select.Row()) events.push_back(ReadEvent(select));
    return events;
}

// The conditions given must all hold, and an empty filter finds every event. Only ids are
// returned; Fetch reads the events for them, in the same order.
std::vector<int64_t> JournalDb::QueryIds(const EventFilter& filter, EventColumn column, bool ascending) {
    // The conditions are fixed texts; the values they compare with are bound.
    std::string sql = "SELECT id FROM events WHERE 1";
    if (filter.activeOnly) sql += " AND end_time IS NULL";
    if (filter.unacknowledgedOnly) sql += " AND acked_time IS NULL AND " + Mark("quiet") + " = 0";
    if (filter.mark == EventMark::Suppressed) sql += " AND " + Mark("suppressed_by") + " <> 0";
    if (filter.mark == EventMark::Maintenance) sql += " AND " + Mark("maintenance") + " <> 0";
    if (filter.mark == EventMark::Flapping) sql += " AND " + Mark("flapping") + " <> 0";
    if (filter.kind) sql += " AND kind = ?1";
    // Together with `until` this finds events that overlap the span, not just those that began in
    // it. For 100 to 200, an event from 50 to 120 and an active one begun at 150 are found; one
    // from 50 to 90 is not.
    if (filter.since) sql += " AND coalesce(end_time, 9223372036854775807) >= ?2";
    if (filter.until) sql += " AND begin_time <= ?3";
    // The units travel as one JSON text such as [3,7], so their number does not change the
    // parameters. An empty set means all units, not none.
    if (!filter.units.empty()) sql += " AND unit_id IN (SELECT value FROM json_each(?4))";
    if (filter.unitName) sql += " AND unit_name = ?5";
    // OrderTerm names mark columns here, and the query would not prepare in a journal without
    // them. No event has marks there, so the id decides.
    const std::string order = column == EventColumn::Marks && !hasMarks_ ? "id" : OrderTerm(column);
    // The id settles ties and turns with the direction, so the descending order is exactly the
    // ascending one reversed.
    sql += " ORDER BY " + order + (ascending ? " ASC" : " DESC") + ", id" +
           (ascending ? " ASC" : " DESC");
    Statement select(damaged_, Prepare(sql.c_str()));
    if (!select) return {};
    // Each number belongs to one condition: `until` is ?3 even when ?2 is absent. A value is bound
    // under the same test that added its condition, since SQLite rejects a number beyond those in
    // the statement.
    if (filter.kind) select.Bind(1, static_cast<int64_t>(*filter.kind));
    if (filter.since) select.Bind(2, *filter.since);
    if (filter.until) select.Bind(3, *filter.until);
    if (!filter.units.empty()) {
        std::string list = "[";
        for (int unit : filter.units) list += (list.size() > 1 ? "," : "") + std::to_string(unit);
        select.Bind(4, list + "]");
    }
    if (filter.unitName) select.Bind(5, *filter.unitName);
    std::vector<int64_t> ids;
    while (select.Row()) ids.push_back(select.Int(0));
    return ids;
}

// Events come in the order of `ids`, a repeated id twice. An id no longer in the journal is
// skipped, so the result may be shorter and must not be matched to `ids` by position.
std::vector<JournalEvent> JournalDb::Fetch(const std::vector<int64_t>& ids) {
    const std::string sql = "SELECT " + Columns() + " FROM events WHERE id = ?1";
    Statement select(damaged_, Prepare(sql.c_str()));
    std::vector<JournalEvent> events;
    if (!select) return events;
    events.reserve(ids.size());
    for (int64_t id : ids) {
        select.Reset();
        select.Bind(1, id);
        if (select.Row()) events.push_back(ReadEvent(select));
    }
    return events;
}

std::optional<JournalEvent> JournalDb::Find(int64_t id) {
    std::vector<JournalEvent> found = Fetch({id});
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

// Returns how many events were newly acknowledged, 0 if the commit fails. One acknowledged earlier
// keeps its first time and name. Quiet events named here are acknowledged too, unlike in
// AcknowledgeAll. Must not be called within a transaction, as SQLite does not nest BEGIN.
int JournalDb::Acknowledge(const std::vector<int64_t>& ids, int64_t when, const std::string& who) {
    Statement update(damaged_, Prepare("UPDATE events SET acked_time = ?1, acked_by = ?2 WHERE id = ?3 AND acked_time IS NULL"));
    if (!update || !Begin()) return 0;
    int count = 0;
    for (int64_t id : ids) {
        update.Reset();
        update.Bind(1, when).Bind(2, who).Bind(3, id);
        if (update.Done()) count += sqlite3_changes(db_);
    }
    return Commit() ? count : 0;
}

int JournalDb::AcknowledgeAll(int64_t when, const std::string& who) {
    // A quiet event needs no acknowledgement: "all" are those that wait for one.
    const std::string sql =
        "UPDATE events SET acked_time = ?1, acked_by = ?2 WHERE acked_time IS NULL AND " + Mark("quiet") + " = 0";
    Statement update(damaged_, Prepare(sql.c_str()));
    // A single UPDATE is atomic by itself, so no Begin is needed.
    if (!update || !update.Bind(1, when).Bind(2, who).Done()) return 0;
    return sqlite3_changes(db_);
}

// The counts overlap: an active event awaiting acknowledgement is in both. A quiet active one is
// only in `active`, an ended one that nobody acknowledged only in `unacknowledged`.
JournalDb::Counts JournalDb::Count() {
    Counts counts;
    Statement active(damaged_, Prepare("SELECT count(*) FROM events WHERE end_time IS NULL"));
    if (active.Row()) counts.active = static_cast<int>(active.Int(0));
    const std::string unanswered = "SELECT count(*) FROM events WHERE acked_time IS NULL AND " + Mark("quiet") + " = 0";
    Statement unacked(damaged_, Prepare(unanswered.c_str()));
    if (unacked.Row()) counts.unacknowledged = static_cast<int>(unacked.Int(0));
    return counts;
}

// The share from 0 to 1 of polls since `since` that fall outside the unit's silences; nothing when
// no poll was noted or a query fails. With polls at 100, 200, 300 and 400 and a silence from 100
// to 400, three are silent and the result is 0.25. Quiet silences count as well.
std::optional<double> JournalDb::Availability(int unitId, int64_t since) {
    Statement all(damaged_, Prepare("SELECT count(*) FROM polls WHERE time >= ?1"));
    if (!all || !all.Bind(1, since).Row() || all.Int(0) == 0) return std::nullopt;
    const double polls = static_cast<double>(all.Int(0));
    // A unit's silence begins at its first unanswered poll and ends at the first it answers again.
    Statement silent(damaged_, Prepare("SELECT count(*) FROM polls p JOIN events e ON e.unit_id = ?1 AND e.kind = ?2 "
                             "AND p.time >= e.begin_time AND (e.end_time IS NULL OR p.time < e.end_time) "
                             "WHERE p.time >= ?3"));
    if (!silent || !silent.Bind(1, int64_t{unitId}).Bind(2, static_cast<int64_t>(EventKind::Silent)).Bind(3, since).Row())
        return std::nullopt;
    return (polls - static_cast<double>(silent.Int(0))) / polls;
}

// Newest first. A silence that began before `since` but lasted to it or beyond is included, with
// its true beginning.
std::vector<JournalEvent> JournalDb::SilentPeriods(int unitId, int64_t since) {
    const std::string sql = "SELECT " + Columns() +
                            " FROM events WHERE unit_id = ?1 AND kind = ?2 AND "
                            "coalesce(end_time, 9223372036854775807) >= ?3 ORDER BY begin_time DESC";
    Statement select(damaged_, Prepare(sql.c_str()));
    std::vector<JournalEvent> events;
    if (!select) return events;
    select.Bind(1, int64_t{unitId}).Bind(2, static_cast<int64_t>(EventKind::Silent)).Bind(3, since);
    while (select.Row()) events.push_back(ReadEvent(select));
    return events;
}

// For each unit silent now, the polls since its silence began: with `atMost` 3, two polls give 2
// and five give 3. Units that are not silent are absent from the map.
std::map<int, int> JournalDb::SilentPolls(int atMost) {
    std::map<int, int> counts;
    Statement silences(damaged_, Prepare("SELECT unit_id, begin_time FROM events WHERE kind = ?1 AND end_time IS NULL "
                                         "ORDER BY begin_time"));
    // Counted up to `atMost` only: a silence of months costs no more than one of minutes.
    Statement polls(damaged_, Prepare("SELECT count(*) FROM (SELECT 1 FROM polls WHERE time >= ?1 LIMIT ?2)"));
    if (!silences || !polls) return counts;
    silences.Bind(1, static_cast<int64_t>(EventKind::Silent));
    while (silences.Row()) {
        // The inner statement is rewound for each unit while the outer one stands on its row, so
        // the two cannot share a statement.
        polls.Reset();
        polls.Bind(1, silences.Int(1)).Bind(2, int64_t{atMost});
        if (polls.Row()) counts[static_cast<int>(silences.Int(0))] = static_cast<int>(polls.Int(0));
    }
    return counts;
}

// Active events stay however old they are, and so does one that ended exactly at `before`. Returns
// the number of events removed, without polls and notices. Events go first, because the notices
// are chosen by whether their event still exists. The deletions form one transaction only if the
// caller has begun one.
int JournalDb::RemoveEndedBefore(int64_t before) {
    Statement events(damaged_, Prepare("DELETE FROM events WHERE end_time IS NOT NULL AND end_time < ?1"));
    if (!events || !events.Bind(1, before).Done()) return 0;
    const int removed = sqlite3_changes(db_);
    Statement polls(damaged_, Prepare("DELETE FROM polls WHERE time < ?1"));
    if (polls) polls.Bind(1, before).Done();
    // Messages of removed events go with them once they are done; one still to be sent stays.
    Statement notices(damaged_, Prepare("DELETE FROM notices WHERE state >= 2 AND event_id NOT IN (SELECT id FROM events)"));
    if (notices) notices.Done();
    return removed;
}

std::string AvailabilityText(JournalDb& journal, int unitId, int64_t now) {
    // The spans are counted back from `now` in seconds, not from midnight. A dash stands for a
    // span with no polls; 285 answered of 288 gives "99.0 %".
    const auto share = [&](int64_t seconds) {
        const std::optional<double> value = journal.Availability(unitId, now - seconds);
        if (!value) return std::string("—");
        char text[16];
        std::snprintf(text, sizeof text, "%.1f %%", *value * 100);
        return std::string(text);
    };
    std::string text = "Ответы на опросы: за сутки " + share(86400) + ", за неделю " + share(7 * 86400) +
                       ", за месяц " + share(30 * 86400);
    const std::vector<JournalEvent> silences = journal.SilentPeriods(unitId, now - 30 * 86400);
    if (silences.empty()) return text + "\nБез ответа за месяц: ни разу";
    text += "\nБез ответа:";
    // Only the three latest silences are spelled out; the total follows when there are more.
    for (size_t i = 0; i < silences.size() && i < 3; ++i) {
        const JournalEvent& silence = silences[i];
        text += (i ? "; " : " ") + JournalTimeText(silence.begin) + " — " +
                (silence.end ? JournalTimeText(*silence.end) : std::string("сейчас")) + " (" +
                DurationText(silence, now) + ")";
    }
    if (silences.size() > 3) text += "; всего " + std::to_string(silences.size());
    return text;
}

std::string JournalSetAsideText(const fs::path& keptAs) {
    return "Журнал событий поврежден и сохранен как " + keptAs.string() +
           "; начат новый журнал. Показания и другие файлы станции не затронуты.";
}

// Suits a connection without ReadWrite access: BeginAnew does nothing there, and replacing the
// journal is left to the station.
std::string JournalDamagedText(const fs::path& path) {
    return "Журнал событий " + path.string() + " поврежден; при следующем опросе станция сохранит его рядом " +
           "с окончанием .damaged и начнет новый.";
}

std::string JournalUnusableText(const fs::path& path) {
    return "Журнал событий " + path.string() + " не открывается; события этого сеанса не будут записаны.";
}

std::string OperatorLogin() {
    // Goes by the effective user, and gives the number as text when the system has no entry for
    // it. getpwuid returns storage that a later call may overwrite, so the name is copied at once.
    if (const passwd* user = ::getpwuid(::geteuid()); user && user->pw_name) return user->pw_name;
    return std::to_string(::geteuid());
}

}  // namespace kestal
