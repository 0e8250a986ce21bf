#pragma once
// The messages to send about the journal's events, kept in the journal's own database (table
// `notices`), so that a message is written in the same transaction as the event change that causes
// it, survives a kill and a restart, and is sent once. One row is one (event, channel, transition,
// seq) — seq counts the repeats of a reminder; the unique key makes a second Add of the same message
// do nothing.
//
// A row waits (until its due time and its next try), is sending while a delivery is under way, and is
// then sent, or dropped (no longer to be sent: a delayed beginning whose alarm ended first). A row
// found sending when the station starts was cut off before the destination answered (a row is marked
// sent as soon as the answer comes): it waits again.
//
// Uses the connection of a JournalDb and its transactions; one object per connection and thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestal {

class JournalDb;

struct Notice {
    enum class State { Waiting = 0, Sending = 1, Sent = 2, Dropped = 3 };
    int64_t id = 0;
    int64_t eventId = 0;
    std::string channel;
    std::string transition;  // "begin", "end", "ack", "repeat", "escalation"
    int seq = 0;
    int64_t due = 0;         // not sent before this time
    int64_t created = 0;
    State state = State::Waiting;
    int tries = 0;
    int64_t nextTry = 0;
    std::string lastError;
    std::optional<int64_t> sent;
};

// Per channel: what waits, the last delivery and the last error.
struct ChannelQueueStatus {
    std::string channel;
    int waiting = 0;
    std::optional<int64_t> lastSent;
    std::string lastError;
    std::optional<int64_t> lastTried;
};

// A beginning that was sent for an alarm not yet acknowledged, per channel: what reminders and
// escalations start from.
struct NotifiedAlarm {
    int64_t eventId = 0;
    std::string channel;
    int64_t firstSent = 0;  // when its beginning was sent
    int64_t lastSent = 0;   // its beginning's or its last reminder's
    int repeats = 0;        // reminders so far
};

class NoticeOutbox {
public:
    explicit NoticeOutbox(JournalDb& journal) : journal_(journal) {}

    // Adds a message (nothing when the same is there already). True when it was added.
    bool Add(int64_t eventId, const std::string& channel, const std::string& transition, int seq, int64_t due,
             int64_t now);
    // The messages of an event, in id order.
    std::vector<Notice> OfEvent(int64_t eventId);
    // Drops the waiting message; true when there was one.
    bool Drop(int64_t id);
    // The messages waiting whose time has come, by channel and id, at most `limit`; of one channel
    // only when it is named.
    std::vector<Notice> Due(int64_t now, size_t limit, const std::string& channel = {});
    // The earliest time a waiting message (of the channel, when named) is due or to be tried again;
    // none when nothing waits.
    std::optional<int64_t> NextDue(const std::string& channel = {});
    bool MarkSending(const std::vector<int64_t>& ids, int64_t now);
    bool MarkSent(const std::vector<int64_t>& ids, int64_t now);
    // Back to waiting, tried once more, not again before `nextTry`.
    bool MarkFailed(const std::vector<int64_t>& ids, const std::string& error, int64_t nextTry, int64_t now);
    // Messages cut off while sending wait again; returns how many.
    int RecoverCutOff();
    std::vector<ChannelQueueStatus> Status();
    // The alarms, not quiet and not acknowledged, whose beginning was sent.
    std::vector<NotifiedAlarm> NotifiedUnacknowledged();
    // The events acknowledged at or after `since` whose beginning was sent, with the channel.
    std::vector<std::pair<int64_t, std::string>> AcknowledgedSince(int64_t since);

private:
    bool Update(const char* sql, const std::vector<int64_t>& ids, int64_t now, const std::string& error = {},
                int64_t nextTry = 0);

    JournalDb& journal_;
};

}  // namespace kestal
