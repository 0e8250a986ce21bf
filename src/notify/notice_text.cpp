/*
 * Puts notices into words for people and into JSON for programs. NoticeLine is the common core:
 * its sentence is the subject of a single notice, a line of the message body and the "text" field
 * of the JSON. FormatNotice builds the message and takes its subject from CountText when there are
 * several items, while NoticeJson and BatchJson serialize what NoticeObject builds. Nothing is
 * kept between calls; the output depends on the arguments and, for times, on the local time zone.
 */
#include "notify/notice_text.h"

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/local_time.h"

namespace kestal {
namespace {

// Per kind: what it says at its beginning, end, acknowledgement, reminder and escalation.
struct KindPhrases {
    EventKind kind;
    // Indexed by the numeric value of NoticeTransition, so the order of the five phrases must
    // follow the order of that enum.
    std::array<const char*, 5> phrases;
};

constexpr std::array<KindPhrases, 5> kPhrases{{
    {EventKind::OutOfLimits,
     {"тревога", "тревога снята", "тревога квитирована", "тревога не квитирована", "тревога не квитирована, эскалация"}},
    {EventKind::Silent,
     {"нет ответа", "отвечает снова", "нет ответа, квитировано", "нет ответа, не квитировано",
      "нет ответа, не квитировано, эскалация"}},
    {EventKind::Restart,
     {"перезапуск", "перезапуск", "перезапуск квитирован", "перезапуск не квитирован",
      "перезапуск не квитирован, эскалация"}},
    {EventKind::BoardIn,
     {"плата установлена", "плата установлена", "плата установлена, квитировано",
      "плата установлена, не квитировано", "плата установлена, не квитировано, эскалация"}},
    {EventKind::BoardOut,
     {"плата снята", "плата снята", "плата снята, квитировано", "плата снята, не квитировано",
      "плата снята, не квитировано, эскалация"}},
}};

std::string Phrase(const NoticeItem& item) {
    // Answered before the table is consulted, because a test has no place among the five phrases
    // and its number must not be used as an index.
    if (item.transition == NoticeTransition::Test) return "проверка канала";
    const size_t index = static_cast<size_t>(item.transition);
    for (const KindPhrases& kind : kPhrases)
        if (kind.kind == item.event.kind) return kind.phrases[index];
    // A kind that is not in kPhrases gets no words, and its line would begin with the dash, so a
    // new EventKind needs a row in the table.
    return {};
}

// Russian plural: the form for 1, for 2-4 and for 5 and more (21 takes the first, 12 the third).
const char* Plural(size_t n, const char* one, const char* few, const char* many) {
    if (n % 10 == 1 && n % 100 != 11) return one;
    if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14)) return few;
    return many;
}

// Needs a batch that is not empty, since it looks at the front item; FormatNotice calls it for two
// items or more. Three items that all begin give "3 новые тревоги", while two beginnings and an
// end give "3 события".
std::string CountText(const std::vector<NoticeItem>& batch) {
    const size_t n = batch.size();
    const NoticeTransition first = batch.front().transition;
    const bool same = std::all_of(batch.begin(), batch.end(), [first](const NoticeItem& item) { return item.transition == first; });
    const char* words = Plural(n, "событие", "события", "событий");
    if (same) {
        switch (first) {
            case NoticeTransition::Begin: words = Plural(n, "новая тревога", "новые тревоги", "новых тревог"); break;
            case NoticeTransition::End: words = Plural(n, "тревога снята", "тревоги сняты", "тревог снято"); break;
            case NoticeTransition::Acknowledged:
                words = Plural(n, "тревога квитирована", "тревоги квитированы", "тревог квитировано");
                break;
            case NoticeTransition::Repeat:
                words = Plural(n, "тревога не квитирована", "тревоги не квитированы", "тревог не квитировано");
                break;
            case NoticeTransition::Escalation:
                words = Plural(n, "тревога не квитирована, эскалация", "тревоги не квитированы, эскалация",
                               "тревог не квитировано, эскалация");
                break;
            case NoticeTransition::Test: words = Plural(n, "проверка канала", "проверки канала", "проверок канала"); break;
        }
    }
    return std::to_string(n) + " " + words;
}

bool IsReading(const JournalEvent& event) { return event.kind == EventKind::OutOfLimits; }

boost::json::value OptionalNumber(bool given, double value) {
    // JSON has no way to write infinity or NaN, so such a value becomes null, just like one that
    // was not given.
    if (!given || !std::isfinite(value)) return nullptr;
    return value;
}

boost::json::object NoticeObject(const NoticeItem& item, const std::string& station) {
    const JournalEvent& event = item.event;
    boost::json::array marks;
    if (event.suppressedBy != 0) marks.emplace_back("upstream");
    if (event.maintenance) marks.emplace_back("maintenance");
    if (event.flapping) marks.emplace_back("flapping");
    // Limits belong to readings alone, so for other kinds both bounds are null whatever the event
    // holds. A bound that is infinite becomes null by itself in OptionalNumber, and the other
    // keeps its number.
    const bool limits = IsReading(event) && HasLimits(event.limits);
    boost::json::object object;
    object["notice_id"] = item.noticeId;
    object["transition"] = TransitionName(item.transition);
    object["event_id"] = event.id;
    object["kind"] = EventKindName(event.kind);
    object["unit_id"] = event.unitId;
    object["unit"] = event.unitName;
    object["slot"] = event.slot;
    object["board"] = event.board;
    object["parameter"] = event.parameter;
    // value_or(0) is evaluated even when there is no worst reading; the 0 does not get out,
    // because the first argument is then false and the field is null.
    object["value"] = OptionalNumber(IsReading(event) && event.worst.has_value(), event.worst.value_or(0));
    object["lower"] = OptionalNumber(limits, event.limits.first);
    object["upper"] = OptionalNumber(limits, event.limits.second);
    object["begin"] = NoticeTimeText(event.begin);
    // Both branches are spelled as json::value because the conditional operator needs one common
    // type for the text and the null.
    object["end"] = event.end ? boost::json::value(NoticeTimeText(*event.end)) : boost::json::value(nullptr);
    object["time"] = NoticeTimeText(item.time);
    object["acknowledged"] = event.Acknowledged();
    object["acked_by"] = event.Acknowledged() ? boost::json::value(event.ackedBy) : boost::json::value(nullptr);
    object["marks"] = std::move(marks);
    object["suppressed_by"] =
        event.suppressedBy != 0 ? boost::json::value(event.suppressedByName) : boost::json::value(nullptr);
    object["station"] = station;
    object["text"] = NoticeLine(item);
    return object;
}

}  // namespace

std::string NoticeNumberText(double value) {
    char text[64];
    // to_chars ignores the locale, so the separator is a point everywhere. A number too long for
    // the buffer, such as 1e70 with its 71 digits before the point, gives an empty text instead of
    // a cut one.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(text, end) : std::string();
}

// The colon goes in only when the fifth character from the end is a sign, so a text that does not
// end in a numeric offset is returned unchanged.
std::string NoticeTimeText(int64_t time) {
    std::string text = LocalTimeText(time, "%Y-%m-%dT%H:%M:%S%z");
    // strftime's "+0300" as ISO 8601 writes it: "+03:00".
    if (text.size() >= 5 && (text[text.size() - 5] == '+' || text[text.size() - 5] == '-')) text.insert(text.size() - 2, ":");
    return text;
}

std::string NoticeLine(const NoticeItem& item) {
    std::string line = Phrase(item);
    if (item.transition == NoticeTransition::Test) return line;
    const JournalEvent& event = item.event;
    line += " — " + event.unitName;
    // Slot 0 stands for the unit itself, so neither a place nor a board is named for it.
    if (event.slot > 0) {
        line += ", место " + std::to_string(event.slot);
        if (!event.board.empty()) line += " (" + event.board + ")";
    }
    // The reading and the limits are added independently: an event with limits but no worst value
    // names the parameter and the limits without " = ".
    if (IsReading(event) && !event.parameter.empty()) {
        line += ", " + event.parameter;
        if (event.worst) line += " = " + NoticeNumberText(*event.worst);
        if (HasLimits(event.limits))
            line += " (границы " + NoticeNumberText(event.limits.first) + " … " + NoticeNumberText(event.limits.second) + ")";
    }
    if (item.transition == NoticeTransition::Acknowledged && !event.ackedBy.empty()) line += ", квитировал " + event.ackedBy;
    return line;
}

NoticeText FormatNotice(const std::vector<NoticeItem>& batch, const std::string& station) {
    NoticeText text;
    text.subject = "Kestal " + station + ": ";
    // An empty batch yields the bare prefix as subject and an empty body; returning here also
    // keeps front() below from being called on nothing.
    if (batch.empty()) return text;
    text.subject += batch.size() == 1 ? NoticeLine(batch.front()) : CountText(batch);
    std::string ids;
    for (const NoticeItem& item : batch) {
        text.body += JournalTimeText(item.time) + "  " + NoticeLine(item);
        if (const std::string marks = EventMarksText(item.event); !marks.empty()) text.body += " [" + marks + "]";
        text.body += "\n";
        // The separator comes before each number but the first, so notices 7, 8 and 9 give "7, 8,
        // 9".
        ids += (ids.empty() ? "" : ", ") + std::to_string(item.noticeId);
    }
    text.body += "\nСтанция: " + station + "\n" + (batch.size() == 1 ? "Оповещение № " : "Оповещения № ") + ids + "\n";
    return text;
}

std::string NoticeJson(const NoticeItem& item, const std::string& station) {
    return boost::json::serialize(NoticeObject(item, station));
}

std::string BatchJson(const std::vector<NoticeItem>& batch, const std::string& station) {
    boost::json::array notices;
    for (const NoticeItem& item : batch) notices.emplace_back(NoticeObject(item, station));
    boost::json::object object;
    object["station"] = station;
    // Taken from FormatNotice so that the JSON and the plain message carry the same subject. For
    // an empty batch that is the prefix alone, with a count of 0 and an empty array.
    object["subject"] = FormatNotice(batch, station).subject;
    object["count"] = batch.size();
    object["notices"] = std::move(notices);
    return boost::json::serialize(object);
}

NoticeItem TestNoticeItem(int64_t time) {
    NoticeItem item;
    item.transition = NoticeTransition::Test;
    item.time = time;
    // Any kind other than OutOfLimits makes IsReading false, so the JSON of a test has null for
    // the value and both limits.
    item.event.kind = EventKind::Silent;
    item.event.unitName = "проверка оповещений";
    item.event.begin = time;
    return item;
}

}  // namespace kestal
