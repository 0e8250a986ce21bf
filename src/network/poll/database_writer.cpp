#include "network/poll/database_writer.h"

#include <vector>

#include "store/db_store.h"

namespace kestal {

void DatabaseWriter::Consume(const PollOutcome& outcome, PollReport& report) {
    std::vector<DbStore::UnitUpdate> updates;
    for (const auto& [id, readings] : outcome.readings) {
        // A silent unit's failure values are stored as the database wants them, but they are no readings.
        if (UnitDb* record = store_.Find(id)) {
            updates.push_back({record, &readings});
            for (const auto& [slot, values] : readings) report.storedBoards[id].insert(slot);
        }
    }
    store_.UpdateAll(updates, outcome.time, threads_);
    report.writeFailures.Add(store_.TakeWriteFailures());
}

}  // namespace kestal
