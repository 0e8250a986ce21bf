/*
 * Moves rows of the `notices` table between four states: Add leaves a row waiting (0), Due picks
 * it up, MarkSending sets 1, and then MarkSent sets 2 or MarkFailed puts it back to 0 with a later
 * `next_try`. Drop takes a waiting row to 3 instead, and the row stays in the table. Add, Drop and
 * RecoverCutOff open no transaction, so they join one the caller has begun on the journal. The
 * Mark methods go through Update, which begins and commits its own, and SQLite does not nest
 * transactions.
 */
#include "journal/notice_outbox.h"

#include "journal/journal_db.h"
#include "journal/sqlite_statement.h"

namespace kestal {
namespace {

// ReadNotice reads these by position, so a change of order or a new column must be made in both
// places.
constexpr const char* kNoticeColumns =
    "id, event_id, channel, transition, seq, due_time, created_time, state, tries, next_try, last_error, sent_time";

Notice ReadNotice(const Statement& row) {
    Notice notice;
    notice.id = row.Int(0);
    notice.eventId = row.Int(1);
    notice.channel = row.Text(2);
    notice.transition = row.Text(3);
    notice.seq = static_cast<int>(row.Int(4));
    notice.due = row.Int(5);
    notice.created = row.Int(6);
    notice.state = static_cast<Notice::State>(row.Int(7));
    notice.tries = static_cast<int>(row.Int(8));
    notice.nextTry = row.Int(9);
    notice.lastError = row.Text(10);
    if (!row.Null(11)) notice.sent = row.Int(11);
    return notice;
}

}  // namespace

bool NoticeOutbox::Add(int64_t eventId, const std::string& channel, const std::string& transition, int seq,
                       int64_t due, int64_t now) {
    // `next_try` starts as the due time (?5 serves both), so Due compares one column only: added
    // at 400 for 1000, a row is passed over at 999 and taken at 1000. The statement cache is keyed
    // by the pointer, not the text, hence the static string.
    static constexpr const char* kAdd =
        "INSERT OR IGNORE INTO notices(event_id, channel, transition, seq, due_time, created_time, next_try) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?5)";
    Statement insert(journal_.damaged_, journal_.CachedStatement(kAdd), false);
    if (!insert) return false;
    insert.Bind(1, eventId).Bind(2, channel).Bind(3, transition).Bind(4, int64_t{seq}).Bind(5, due).Bind(6, now);
    if (!insert.Done()) {
        journal_.Fail("notice");
        return false;
    }
    // An ignored duplicate changes 0 rows and gives false, as a failed insert does; only the
    // failure goes through Fail.
    return sqlite3_changes(journal_.db_) > 0;
}

std::vector<Notice> NoticeOutbox::OfEvent(int64_t eventId) {
    // Static so that c_str() stays the same address for every call: it is the key of the cached
    // statement.
    static const std::string kSql = std::string("SELECT ") + kNoticeColumns + " FROM notices WHERE event_id = ?1 ORDER BY id";
    Statement select(journal_.damaged_, journal_.CachedStatement(kSql.c_str()), false);
    std::vector<Notice> notices;
    if (!select) return notices;
    select.Bind(1, eventId);
    while (select.Row()) notices.push_back(ReadNotice(select));
    return notices;
}

bool NoticeOutbox::Drop(int64_t id) {
    // The state test leaves a message already sending or sent alone. The dropped row still holds
    // its unique key, so adding the same message again does nothing.
    Statement update(journal_.damaged_, journal_.Prepare("UPDATE notices SET state = 3 WHERE id = ?1 AND state = 0"));
    return update && update.Bind(1, id).Done() && sqlite3_changes(journal_.db_) > 0;
}

std::vector<Notice> NoticeOutbox::Due(int64_t now, size_t limit, const std::string& channel) {
    // The limit applies after sorting by channel, not per channel: with limit 10, 12 rows due in
    // "a" and 1 in "b", a call naming no channel returns ten of "a".
    const std::string sql = std::string("SELECT ") + kNoticeColumns +
                            " FROM notices WHERE state = 0 AND next_try <= ?1 AND (?3 = '' OR channel = ?3) "
                            "ORDER BY channel, id LIMIT ?2";
    Statement select(journal_.damaged_, journal_.Prepare(sql.c_str()));
    std::vector<Notice> notices;
    if (!select) return notices;
    select.Bind(1, now).Bind(2, static_cast<int64_t>(limit)).Bind(3, channel);
    while (select.Row()) notices.push_back(ReadNotice(select));
    return notices;
}

std::optional<int64_t> NoticeOutbox::NextDue(const std::string& channel) {
    Statement select(journal_.damaged_,
                     journal_.Prepare("SELECT min(next_try) FROM notices WHERE state = 0 AND (?1 = '' OR channel = ?1)"));
    // min() over no rows still gives one row, holding NULL, so the Null test is what detects an
    // empty queue.
    if (!select || !select.Bind(1, channel).Row() || select.Null(0)) return std::nullopt;
    return select.Int(0);
}

// All ids change or none do: the first failure rolls back the earlier ones. True does not prove
// that a row changed, since an id that matches nothing is no error and an empty list just commits.
bool NoticeOutbox::Update(const char* sql, const std::vector<int64_t>& ids, int64_t now, const std::string& error,
                          int64_t nextTry) {
    Statement update(journal_.damaged_, journal_.Prepare(sql));
    // Prepared before Begin, so a statement that cannot be prepared leaves no transaction open.
    if (!update || !journal_.Begin()) return false;
    // Every statement takes the id and the time; a parameter it does not name is not bound.
    const int parameters = sqlite3_bind_parameter_count(update.get());
    for (int64_t id : ids) {
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        update.Reset();
        update.Bind(1, id).Bind(2, now);
        if (parameters >= 4) update.Bind(3, error).Bind(4, nextTry);
        if (!update.Done()) {
            journal_.Execute("ROLLBACK");
            return false;
        }
    }
    return journal_.Commit();
}

bool NoticeOutbox::MarkSending(const std::vector<int64_t>& ids, int64_t now) {
    return Update("UPDATE notices SET state = 1, tried_time = ?2 WHERE id = ?1", ids, now);
}

// An attempt is counted here or in MarkFailed, not in MarkSending, so a delivery that was cut off
// adds nothing to `tries`.
bool NoticeOutbox::MarkSent(const std::vector<int64_t>& ids, int64_t now) {
    return Update("UPDATE notices SET state = 2, sent_time = ?2, tries = tries + 1, last_error = '' WHERE id = ?1",
                  ids, now);
}

// `due_time` stays as it was and only `next_try` moves: due at 1000, failed with nextTry 1065, the
// row is returned by Due again from 1065 on.
bool NoticeOutbox::MarkFailed(const std::vector<int64_t>& ids, const std::string& error, int64_t nextTry,
                              int64_t now) {
    return Update("UPDATE notices SET state = 0, tries = tries + 1, tried_time = ?2, last_error = ?3, next_try = ?4 "
                  "WHERE id = ?1",
                  ids, now, error, nextTry);
}

// Takes every row in state 1, so it must run before any delivery is under way, or that message
// would be queued a second time. `next_try` is kept, so the rows are normally due at once.
int NoticeOutbox::RecoverCutOff() {
    Statement update(journal_.damaged_, journal_.Prepare("UPDATE notices SET state = 0 WHERE state = 1"));
    if (!update || !update.Done()) return 0;
    return sqlite3_changes(journal_.db_);
}

std::vector<ChannelQueueStatus> NoticeOutbox::Status() {
    // The comparison yields 1 or 0, so its sum counts the waiting rows, those not yet due
    // included. MarkSent clears a row's error, so the error shown is the latest tried among rows
    // not sent since they failed.
    Statement select(journal_.damaged_,
                     journal_.Prepare("SELECT channel, sum(state = 0), max(sent_time), "
                                      "(SELECT last_error FROM notices i WHERE i.channel = o.channel AND "
                                      "i.last_error <> '' ORDER BY tried_time DESC LIMIT 1), max(tried_time) "
                                      "FROM notices o GROUP BY channel ORDER BY channel"));
    std::vector<ChannelQueueStatus> status;
    while (select && select.Row()) {
        ChannelQueueStatus channel;
        channel.channel = select.Text(0);
        channel.waiting = static_cast<int>(select.Int(1));
        if (!select.Null(2)) channel.lastSent = select.Int(2);
        channel.lastError = select.Text(3);
        if (!select.Null(4)) channel.lastTried = select.Int(4);
        status.push_back(std::move(channel));
    }
    return status;
}

std::vector<NotifiedAlarm> NoticeOutbox::NotifiedUnacknowledged() {
    // Ended alarms are left out too. A beginning sent at 100 with reminders sent at 400 and 700
    // gives firstSent 100, lastSent 700 and repeats 2.
    Statement select(journal_.damaged_,
                     journal_.Prepare("SELECT n.event_id, n.channel, min(n.sent_time), max(n.sent_time), "
                                      "sum(n.transition = 'repeat') FROM notices n JOIN events e ON e.id = n.event_id "
                                      "WHERE e.acked_time IS NULL AND e.quiet = 0 AND e.end_time IS NULL AND n.state = 2 "
                                      "AND n.transition IN ('begin', 'repeat') GROUP BY n.event_id, n.channel"));
    std::vector<NotifiedAlarm> alarms;
    while (select && select.Row())
        alarms.push_back(NotifiedAlarm{select.Int(0), select.Text(1), select.Int(2), select.Int(3),
                                       static_cast<int>(select.Int(4))});
    return alarms;
}

// SQLite keeps the table order of a CROSS JOIN, so `events` is read first and its `acked_time`
// narrows the search. Unlike NotifiedUnacknowledged, this includes events that have ended.
std::vector<std::pair<int64_t, std::string>> NoticeOutbox::AcknowledgedSince(int64_t since) {
    // From the acknowledgements since (their index), not from every message the queue has kept.
    Statement select(journal_.damaged_,
                     journal_.Prepare("SELECT DISTINCT n.event_id, n.channel FROM events e CROSS JOIN notices n ON "
                                      "n.event_id = e.id WHERE e.acked_time >= ?1 AND n.transition = 'begin' AND "
                                      "n.state = 2"));
    std::vector<std::pair<int64_t, std::string>> acknowledged;
    if (!select) return acknowledged;
    select.Bind(1, since);
    while (select.Row()) acknowledged.emplace_back(select.Int(0), select.Text(1));
    return acknowledged;
}

}  // namespace kestal
