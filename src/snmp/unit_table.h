#pragma once
// One UnitPoller per unit of the node list, keyed by unit id, and the whole-network operations:
// discover every unit, fetch new boards of every unit, poll the readings of every unit. Results are
// keyed by unit id (and readings by slot). The node list owns the table; the table holds the catalogue by reference, which must
// outlive it.
//
// An operation given an id without a poller answers with an empty result and creates nothing.
//
// The whole-network operations ask up to `concurrentUnits` units at once (SnmpSettings) on the
// caller's thread, through the non-blocking SnmpEngine: each unit's poller asks through the asker of
// the engine's run, in its own order, none waits for another's answer, and every result is put at its
// unit's place, so the order and the values do not depend on the timing. With 1, the units are asked
// one after the other through the blocking exchange (BlockingAsker). The single operations (AddUnit,
// ReadBoard) ask their one unit through the blocking exchange: they return when it answered or timed
// out. The table itself is used by one thread.
//
// Each unit is asked with its own timing (SnmpTiming: the wait for a try and the tries after the first
// one), the station's unless given. A unit silent for kLongSilentPolls polls in a row is not waited for
// (see Poll).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/board_type.h"
#include "snmp/probe_watch.h"
#include "snmp/snmp_settings_file.h"
#include "snmp/unit_poller.h"

namespace kestal {

// A unit as the table needs it: its id and its address text, as in the node list.
struct UnitAddress {
    int id = 0;
    std::string address;
};

class UnitTable {
public:
    // One poller per unit; nothing is asked. A later unit with the same id replaces the earlier one.
    // New pollers use `settings` (community, timing); a unit listed in `communities` (by id) is asked
    // with its own community from the first request on, one listed in `timings` with its own timing.
    UnitTable(const std::vector<UnitAddress>& units, const board_type::Catalogue& catalogue,
              const SnmpSettings& settings, const std::map<int, std::string>& communities = {},
              const std::map<int, SnmpTiming>& timings = {});

    // A poller for a new unit (replacing any of that id), discovered at once; returns its boards.
    BoardList AddUnit(int id, const std::string& address);
    void RemoveUnit(int id);

    UnitPoller* Find(int id);
    const UnitPoller* Find(int id) const;

    // Discovers every unit not yet discovered (UnitPoller::Discover), in a new cycle of questions.
    // Returns the ids whose boards changed, ascending. The units in `silentBefore` (ids, ascending:
    // silent when the station last polled them) are not waited for: each gets one probe, as a unit
    // silent for long does at a poll, and its discovery takes a timeout at once (model unknown, its
    // known boards kept). One whose probe is answered while the others are asked is discovered in full
    // at once; a later answer is taken in by the next poll, which asks a unit of unknown model anyway.
    std::vector<int> Discover(const std::vector<int>& silentBefore = {});

    // The boards found since the last fetch, by unit id (only units where boards were found).
    std::map<int, BoardList> FetchNewBoards();

    // The readings of every unit, except the boards of `skipped` (slots by unit id), discovering first
    // the units never discovered; fills ChangedIds() and SilentIds(). Asked at once, the units that did not answer the last poll
    // (or never answered) are started first.
    // A unit silent for kLongSilentPolls polls in a row is not asked: it gets one probe (ProbeWatch),
    // and its requests in this poll's cycle take a timeout at once, so that it gives the failure values
    // of a silent unit without being waited for. A unit whose probe is answered is asked in full again:
    // at once, when the answer is in by the end of the poll's asking, else at the next poll.
    // `progress`, when given, is called after each unit's turn with the units done and all units.
    PollResult Poll(const PolledSlots& skipped, const std::function<void(size_t, size_t)>& progress = {});

    // Begins a new cycle of questions for every unit (see UnitPoller::BeginCycle): Discover and Poll
    // begin one; FetchNewBoards and StartTimes go on with the current one, so a unit that timed out in
    // the poll is not asked again by the board search and the start times that follow it.
    void BeginCycle();

    // The ids whose boards changed in the latest Poll (discovered, or a unit that came back), ascending.
    const std::vector<int>& ChangedIds() const { return changedIds_; }
    // The ids of the units that answered no request of the latest Poll, ascending.
    const std::vector<int>& SilentIds() const { return silentIds_; }

    // One board read at once, in a cycle of its own. nullopt when the unit answered none of the
    // requests (its failure values are no readings); empty when nothing was asked (no such board).
    std::optional<BoardReadings> ReadBoard(int id, int slot);
    std::string Community(int id) const;
    void SetCommunity(int id, std::string community);
    // The timing the unit is asked with (the station's for an unknown id).
    SnmpTiming Timing(int id) const;
    // A new community or timing makes a unit that stays silent an ordinary one again: the next poll
    // asks it in full.
    void SetTiming(int id, const SnmpTiming& timing);

    // What the requests of the table cost on the wire since the last call (probes count as requests).
    // The engine counts every try; asked one after the other (concurrentUnits 1) through the blocking
    // exchange, a request that was answered after a retry is not seen as retried.
    SnmpCounts TakeCounts() { return std::exchange(counts_, SnmpCounts{}); }
    // Each unit's count of silent polls in a row as the station knew it before the table was made (by
    // id, from its journal): one silent for kLongSilentPolls polls is only probed from the first poll on.
    void RestoreSilentPolls(const std::map<int, int>& silentPolls);
    // A poll of a station that ends after it has no next poll to take a late probe answer in. With this
    // on, a poll that has asked every other unit waits for the answers to its probes, up to one try's
    // wait of the probed units from their sending: a unit back meanwhile is asked in full at once.
    void AwaitProbeAnswers(bool on) { awaitProbes_ = on; }

    // The units the latest Poll only probed (silent for kLongSilentPolls polls), ascending.
    const std::vector<int>& ProbedIds() const { return probedIds_; }

    // The start time of every unit (0 when not known), by id.
    std::map<int, int64_t> StartTimes();
    // The start times the latest Poll read, of the units that answered it (by id).
    const std::map<int, int64_t>& PollStartTimes() const { return pollStartTimes_; }

    const std::map<int, UnitPoller>& Pollers() const { return pollers_; }

private:
    // In which order the units are started: by id, or those that did not answer last time first.
    enum class Start { ById, SilentFirst };
    // Runs work(index, poller, asker) for every poller (index: its place in ascending id), up to
    // concurrentUnits at once, `asker` the one the poller asks its unit through.
    void ForEachPoller(const std::function<void(size_t, UnitPoller&, SnmpAsker&)>& work,
                       Start start = Start::ById);
    // Runs work(i, asker) for every i in [0, count): one after the other with the blocking exchange, or
    // as jobs of one engine run with its asker.
    void ForEachUnit(size_t count, const std::function<void(size_t, SnmpAsker&)>& work);
    // Sends unit `id` its probe; its requests of this cycle then take a timeout at once.
    void SendProbe(int id, UnitPoller& poller);
    // Takes the probe answers in: every unit that answered is an ordinary one again (asked in full at
    // the next poll). Returns those among `probed` (ascending) in a new cycle, to be asked at once.
    std::vector<int> TakeProbeAnswers(const std::vector<int>& probed);

    std::map<int, UnitPoller> pollers_;
    const board_type::Catalogue& catalogue_;
    SnmpSettings settings_;
    std::vector<int> changedIds_;
    std::vector<int> silentIds_;
    std::map<int, int64_t> pollStartTimes_;
    std::vector<int> probedIds_;
    ProbeWatch probes_;
    bool awaitProbes_ = false;
    SnmpCounts counts_;
};

}  // namespace kestal
