#pragma once
// One user of a poll's results: the store, the reading grid, the alarm journal, the poll's figures, and
// whatever else is to learn of every poll. NodeList::Poll asks the units, then hands the one
// PollOutcome to each consumer registered with it, in the order of registration; a consumer adds what
// it did to the poll's report (its rows, its journal changes, what it could not write).
//
// A consumer never changes the outcome and never stops the others: what it could not do it adds to the
// report's write failures (a thrown exception is counted there too, under the consumer's name).
#include <string>

#include "network/poll/poll_outcome.h"
#include "network/poll_report.h"

namespace kestal {

class PollConsumer {
public:
    virtual ~PollConsumer() = default;
    // Takes the poll's outcome; adds to `report` what it did.
    virtual void Consume(const PollOutcome& outcome, PollReport& report) = 0;
    // What the consumer is, as a failure it threw is named to the operator and in the log.
    virtual std::string Name() const = 0;
};

}  // namespace kestal
