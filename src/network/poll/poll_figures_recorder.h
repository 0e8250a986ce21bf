#pragma once
// The poll statistics as a consumer of polls: what the poll cost (PollStatistics) goes into the report
// and into the station's own database (StationDb), when the store keeps one. Registered after the
// consumers whose work the figures count: the duration runs until they are done, and the databases
// written are those the store wrote less those it could not.
#include "network/poll/poll_consumer.h"

namespace kestal {

class DbStore;

class PollFiguresRecorder : public PollConsumer {
public:
    explicit PollFiguresRecorder(DbStore& store) : store_(store) {}
    void Consume(const PollOutcome& outcome, PollReport& report) override;
    std::string Name() const override { return "the poll statistics"; }

private:
    DbStore& store_;  // its station database (DbStore::Station) keeps the figures
};

}  // namespace kestal
