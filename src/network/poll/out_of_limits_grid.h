#pragma once
// The reading grid as a consumer of polls: the rows of the readings outside their limits and of the
// units that answered nothing (OutOfLimitRows), judged against the list's limits.
#include "network/poll/poll_consumer.h"

namespace kestal {

class NodeList;

class OutOfLimitsGrid : public PollConsumer {
public:
    explicit OutOfLimitsGrid(const NodeList& list) : list_(list) {}
    void Consume(const PollOutcome& outcome, PollReport& report) override;
    std::string Name() const override { return "the reading grid"; }

private:
    const NodeList& list_;
};

}  // namespace kestal
