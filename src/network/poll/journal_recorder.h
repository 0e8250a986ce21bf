#pragma once
// The alarm journal as a consumer of polls: each unit's answer or silence, its start time and the
// readings of its boards that have limits are observed by the journal (StationJournal::Record), which
// begins and ends the events; the report gets the changes, and the grid's rows whose events are quiet
// are marked so. Units, boards and limits are the list's.
//
// The verdict on a silence is made from the whole poll, upstream first: a silent unit is suppressed by
// the topmost unit of its chain of upstreams that is silent at the same poll (silent_upstream.h). The
// units under maintenance at the poll's time are those the list names for it.
#include <ctime>
#include <functional>
#include <map>

#include "network/poll/poll_consumer.h"

namespace kestal {

class NodeList;
class StationJournal;

class JournalRecorder : public PollConsumer {
public:
    // Each unit's upstream (unit id -> the unit it is reached through), for those that have one.
    using Upstreams = std::function<const std::map<int, int>&()>;
    // The units under maintenance at a time (unit id -> until when).
    using Maintenance = std::function<std::map<int, int64_t>(std::time_t)>;

    JournalRecorder(StationJournal& journal, const NodeList& list, Upstreams upstreams, Maintenance maintenance)
        : journal_(journal), list_(list), upstreams_(std::move(upstreams)), maintenance_(std::move(maintenance)) {}
    void Consume(const PollOutcome& outcome, PollReport& report) override;
    std::string Name() const override { return "the alarm journal"; }

private:
    void MarkQuietRows(PollReport& report) const;

    StationJournal& journal_;
    const NodeList& list_;
    Upstreams upstreams_;
    Maintenance maintenance_;
};

}  // namespace kestal
