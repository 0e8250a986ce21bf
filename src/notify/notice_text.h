#pragma once
// What a notification says: the subject and plain-text body of one message for a batch of notices, in
// Russian, and the same notices as JSON for webhooks and programs. One message tells a whole batch, so
// that a site that fails sends one message listing its units rather than one per unit.
//
// The JSON of one notice is an object with these fields, always all of them (README lists them too):
//   notice_id (number), transition ("begin", "end", "ack", "repeat", "escalation", "test"),
//   event_id (number), kind ("limits", "silent", "restart", "board-in", "board-out"), unit_id (number),
//   unit, slot (number, 0 for the unit's own events), board, parameter (strings, "" where none),
//   value (the reading farthest out of limits, number or null), lower, upper (the limits, numbers, null
//   when the event has none), begin, end (null while active), time (when this transition happened;
//   local time in ISO 8601 with its offset, "2024-05-01T12:00:05+03:00"), acknowledged (bool),
//   acked_by (string or null), marks (array of "upstream", "maintenance", "flapping"), suppressed_by
//   (the upstream's name or null), station, text (the notice's line as the message gives it).
// A batch: {"station", "subject", "count", "notices": [the objects above]}.
#include <cstdint>
#include <string>
#include <vector>

#include "model/journal_event.h"
#include "notify/notify_settings.h"

namespace kestal {

struct NoticeItem {
    int64_t noticeId = 0;
    NoticeTransition transition = NoticeTransition::Begin;
    JournalEvent event;
    int64_t time = 0;  // when the transition happened, seconds since 1970
};

// The one notice of a test message (transition Test), as of `time`.
NoticeItem TestNoticeItem(int64_t time);

struct NoticeText {
    std::string subject;  // one line
    std::string body;     // lines ending with "\n"
};

// One item: "Kestal <station>: <its line>"; more: "Kestal <station>: 12 новых тревог" ("5 тревог снято",
// "7 событий" for a mix). The body lists one line per item, "<local time>  <its line> [<marks>]", then
// the station and the notice numbers.
NoticeText FormatNotice(const std::vector<NoticeItem>& batch, const std::string& station);

// The item's line: "тревога — U-1, место 2 (Плата), Uвх = 48.00 (границы 0.00 … 10.00)",
// "нет ответа — U-1", "отвечает снова — U-1", ...
std::string NoticeLine(const NoticeItem& item);

std::string NoticeJson(const NoticeItem& item, const std::string& station);
std::string BatchJson(const std::vector<NoticeItem>& batch, const std::string& station);

// A reading or limit as the station shows it: fixed point, two digits after the point.
std::string NoticeNumberText(double value);
// A time as the JSON gives it: local ISO 8601 with the offset, "2024-05-01T12:00:05+03:00".
std::string NoticeTimeText(int64_t time);

}  // namespace kestal
