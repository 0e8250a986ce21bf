#pragma once
// The store as a consumer of polls: every reading of a unit the store keeps a record of goes into its
// board's database, written on a few threads at once. The report gets the boards whose databases were
// updated and what could not be written. The round of updates around it (DbStore::BeginUpdates and
// EndUpdates) is the poll's, so that the poll's figures, written later, are its last update.
#include "network/poll/poll_consumer.h"

namespace kestal {

class DbStore;

class DatabaseWriter : public PollConsumer {
public:
    explicit DatabaseWriter(DbStore& store) : store_(store) {}
    void Consume(const PollOutcome& outcome, PollReport& report) override;
    std::string Name() const override { return "the databases"; }

private:
    DbStore& store_;
};

}  // namespace kestal
