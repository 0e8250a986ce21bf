#pragma once
// A journal of `events` past readings out of limits for the benchmarks: 10000 units of four boards,
// one event every 30 seconds from `firstBegin` on, each ten minutes long, in one transaction.
#include <cstdint>
#include <filesystem>
#include <string>

#include "journal/journal_db.h"

namespace kestal::bench {

inline void FillJournal(const std::filesystem::path& file, int events, int64_t firstBegin) {
    JournalDb journal(file, JournalDb::Access::ReadWrite);
    journal.Begin();
    for (int i = 0; i < events; ++i) {
        JournalEvent event;
        event.kind = EventKind::OutOfLimits;
        event.unitId = 1 + i % 10000;
        event.unitName = "Блок " + std::to_string(event.unitId);
        event.slot = 1 + i % 4;
        event.board = "PSU-48";
        event.parameter = "Температура, °C";
        event.param = 3;
        event.begin = firstBegin + int64_t{i} * 30;
        event.end = event.begin + 600;
        event.worst = 50;
        event.limits = {0, 40};
        journal.Add(event);
    }
    journal.Commit();
}

}  // namespace kestal::bench
