#pragma once
// The alarm journal as a consumer of polls: each unit's answer or silence, its start time and the
// readings of its boards that have limits are observed by the journal (StationJournal::Record), which
// begins and ends the events; the report gets the changes. Units, boards and limits are the list's.
#include "network/poll/poll_consumer.h"

namespace kestal {

class NodeList;
class StationJournal;

class JournalRecorder : public PollConsumer {
public:
    JournalRecorder(StationJournal& journal, const NodeList& list) : journal_(journal), list_(list) {}
    void Consume(const PollOutcome& outcome, PollReport& report) override;
    std::string Name() const override { return "the alarm journal"; }

private:
    StationJournal& journal_;
    const NodeList& list_;
};

}  // namespace kestal
