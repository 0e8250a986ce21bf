#pragma once
// The store as a consumer of polls: every reading of a unit the store keeps a record of goes into its
// board's database. The report gets the boards whose databases were
// updated and what could not be written. The round of updates around it (DbStore::BeginUpdates and
// EndUpdates) is the poll's, so that the poll's figures, written later, are its last update.
#include "network/poll/poll_consumer.h"

namespace kestal {

class DbStore;

class DatabaseWriter : public PollConsumer {
public:
    // The databases are written on `threads` threads at once.
    DatabaseWriter(DbStore& store, int threads) : store_(store), threads_(threads) {}
    void Consume(const PollOutcome& outcome, PollReport& report) override;
    std::string Name() const override { return "the databases"; }

private:
    DbStore& store_;
    const int threads_;
};

}  // namespace kestal
