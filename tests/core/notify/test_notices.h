#pragma once
// The notices the channel tests send: a reading out of limits and a unit's silence behind an upstream.
#include "notify/notice_text.h"

namespace kestal::testing {

inline constexpr int64_t kBegin = 1714554005;  // 2024-05-01 12:00:05 in Moscow (TZ of the tests)

inline NoticeItem Alarm(int64_t noticeId, NoticeTransition transition = NoticeTransition::Begin) {
    NoticeItem item;
    item.noticeId = noticeId;
    item.transition = transition;
    item.time = kBegin;
    JournalEvent& event = item.event;
    event.id = 70 + noticeId;
    event.kind = EventKind::OutOfLimits;
    event.unitId = 3;
    event.unitName = "U-1";
    event.slot = 2;
    event.board = "Плата";
    event.parameter = "Uвх";
    event.param = 0;
    event.begin = kBegin;
    event.worst = 48;
    event.limits = {0, 10};
    if (transition == NoticeTransition::End) event.end = kBegin + 60;
    return item;
}

inline NoticeItem Silence(NoticeTransition transition) {
    NoticeItem item;
    item.noticeId = 9;
    item.transition = transition;
    item.time = kBegin;
    item.event.kind = EventKind::Silent;
    item.event.unitName = "U-2";
    item.event.begin = kBegin;
    item.event.suppressedBy = 1;
    item.event.suppressedByName = "Шлюз";
    return item;
}

}  // namespace kestal::testing
