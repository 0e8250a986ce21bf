#pragma once
// What the station knows about one monitored unit, and every question it asks the unit: is it there,
// which model is it, which boards sit in which slots and what are they called, since when is it
// running, what do its boards read now. Each question is one or two SnmpRequests.
//
// The unit's tree (enterprise root .1.3.6.1.4.1.32109): the model m is the 8th sub-identifier of the
// first OID after the root; the base OID is root.m.4; slot s (1 to 25) holds its start at base.s.1.0,
// its name at base.s.2.0, its parameters at base.s<tail>, its two module pages at base.s.21.0 and
// base.s.23.0.
//
// A poller owns all of its state and shares none with other pollers (the catalogue it reads is never
// changed while it lives), so different units can be polled at once, on different threads or in
// different jobs of one SnmpEngine run. One poller is used by one caller at a time (a thread, or a
// job of a run). The community is sent with every request and never logged.
//
// A poller has no way of its own to reach the unit: every call that asks the unit takes the SnmpAsker
// its requests go through, and that asker alone decides how the call waits. With BlockingAsker() each
// request blocks the calling thread until its answer or its last timeout; with the asker a job of
// SnmpEngine::Run is handed, each request suspends that job while the run serves its other jobs (that
// asker serves only the jobs of its own run). What is asked, in which order, and what comes of the
// answers are the same whichever asker is given.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/board_type.h"
#include "model/unit_boards.h"
#include "snmp/snmp_asker.h"
#include "snmp/snmp_settings_file.h"

namespace kestal {

inline constexpr const char* kEnterpriseRoot = ".1.3.6.1.4.1.32109";
inline constexpr const char* kUpTimeOid = ".1.3.6.1.2.1.1.3.0";
inline constexpr int kFirstSlot = 1;
inline constexpr int kLastSlot = 25;
// A unit silent for this many polls in a row is no longer waited for: polls only probe it.
inline constexpr int kLongSilentPolls = 3;

class SnmpRequest;

class UnitPoller {
public:
    // A new poller asks nothing: the unit is first asked by a discovery, a poll or a board read.
    // `settings` gives the community the unit is asked with (until SetCommunity) and the request timing.
    UnitPoller(std::string address, const board_type::Catalogue& catalogue, const SnmpSettings& settings);

    // The boards the station knew the unit to have (its board record): they are read and named by
    // their type until a discovery of the unit finds out which boards it has.
    void SetKnownBoards(BoardList boards);

    // Asks the unit for its model and then every slot for its board, and keeps the boards found (in
    // place of the known ones) with their names. False when the unit gave no model (it did not answer,
    // or its address breaks the unit address rule): its known boards then stay. Either way the unit
    // counts as discovered; a poll discovers a unit that never was first.
    bool Discover(SnmpAsker& asker);
    bool Discovered() const { return discovered_; }

    // The model number (8th sub-identifier of the first OID after the enterprise root), or -1 when
    // the address breaks the unit address rule (no request then) or the unit gives no usable answer.
    int DiscoverModel(SnmpAsker& asker);

    // Does the unit answer a GETNEXT of the enterprise root.
    bool Probe(SnmpAsker& asker);

    // Probe, discover the model and complete the base OID; false while the model stays unknown.
    bool Reattach(SnmpAsker& asker);

    // Reads the boards in slots not yet known (one GETNEXT of their start OIDs), adds those of known
    // types, refreshes the board names. Returns the boards added, in answer order.
    BoardList FetchBoards(SnmpAsker& asker);

    // The names of the known boards in slot order (one GET); empty when the request failed.
    std::vector<std::string> FetchBoardNames(SnmpAsker& asker);

    // The name of the board in `slot` as the unit last reported it; before that, the first name its type
    // lists for its boards (its type's name when it lists none); "" for a slot without a board.
    std::string BoardName(int slot) const;

    // The unit's start time in seconds since 1970-01-01 UTC, from its up time; 0 when not known.
    int64_t StartTime(SnmpAsker& asker);

    // Current readings of the board in `slot` (one value per parameter of its type, or ten module
    // values). Empty for a slot without a known board.
    BoardReadings ReadBoard(SnmpAsker& asker, int slot);
    // The same as a question of its own (a new cycle): nullopt when the unit answered none of the
    // board's requests, whose readings would be failure values.
    std::optional<BoardReadings> ReadBoardOnce(SnmpAsker& asker, int slot);

    // Readings of the known boards for one poll, by slot, except those in the `skipped` slots (the
    // operator does not poll them): a board found by this poll is read. A unit never discovered is
    // discovered first. Empty when the unit gave none.
    UnitReadings PollReadings(SnmpAsker& asker, const std::set<int>& skipped);
    // False when the latest PollReadings asked the unit and no request got an answer, also when the
    // unit's model is still unknown (it has never answered): its readings are failure values.
    bool AnsweredLastPoll() const { return answeredLastPoll_; }

    const std::string& Address() const { return address_; }
    const std::string& Community() const { return community_; }
    void SetCommunity(std::string text) { community_ = std::move(text); }
    // The known boards, sorted by slot.
    const BoardList& Boards() const { return boards_; }
    const std::string& BaseOid() const { return baseOid_; }
    bool ModelUnknown() const { return modelUnknown_; }

    // Set when a poll found the unit's boards other than they were (a discovery, a unit that came
    // back); the table takes it (and clears it) after each poll.
    bool TakeBoardsChanged();

    // Begins a new cycle of questions (a poll with its board search and start times, or a single
    // question from a dialog). Within a cycle, once a request to the unit has timed out, every further
    // request takes that same timeout at once, without being sent: a silent unit costs one timeout
    // window per cycle, however many questions the cycle has for it, and gives the same results and
    // log lines as if each had been asked.
    void BeginCycle() { silentThisCycle_ = false; }
    // Begins a cycle in which the unit is not asked at all: every request takes a timeout at once,
    // without being sent, with the results and log lines of a unit that did not answer. For a unit
    // that stays silent (LongSilent): a poll stores its failure values without waiting for it.
    void BeginSilentCycle() { silentThisCycle_ = true; }

    // How the unit's requests wait (each try, and the tries after the first one).
    const SnmpTiming& Timing() const { return timing_; }
    void SetTiming(const SnmpTiming& timing) { timing_ = timing; }

    // The polls in a row, up to now, that the unit answered no request of. Any answer of the unit
    // (to a poll, a board read, a probe: Revive) starts the count over.
    int SilentPolls() const { return silentPolls_; }
    // True once the unit has been silent for kLongSilentPolls polls in a row: polls then only probe it.
    bool LongSilent() const;
    // Counts the latest poll: one more silent poll, or none when the unit answered it.
    void CountPoll();
    // The unit answered (its probe): it is asked in full again.
    void Revive() { silentPolls_ = 0; }
    // The count as the station knew it before this poller was made (its journal): `polls` silent polls
    // in a row, taken up to kLongSilentPolls.
    void RestoreSilentPolls(int polls);

private:
    std::string community_;
    BoardList boards_;
    std::map<int, std::string> boardNames_;  // by slot, as last reported
    std::string baseOid_ = kEnterpriseRoot;
    std::string address_;
    const board_type::Catalogue* catalogue_;
    bool discovered_ = false;
    bool searched_ = false;  // every slot was asked once since the station opened
    bool modelUnknown_ = false;
    bool boardsChanged_ = false;
    bool answeredLastPoll_ = true;
    bool silentThisCycle_ = false;
    SnmpTiming timing_;
    int silentPolls_ = 0;

    // One request to the unit through `asker`; a timeout at once, without traffic, when a request of
    // this cycle timed out.
    std::unique_ptr<SnmpRequest> Ask(SnmpAsker& asker, const std::vector<std::string>& oids, int pduType);

    const UnitBoard* FindBoard(int slot) const;
    // Asks `slots` for their boards (one GETNEXT); nullopt when the request failed.
    std::optional<BoardList> SearchSlots(SnmpAsker& asker, const std::vector<int>& slots);
    // Asks every slot and keeps what it finds in place of the known boards; false when the request
    // failed (the known boards stay).
    bool SearchAllSlots(SnmpAsker& asker);
    void ReadBoardNames(SnmpAsker& asker);
    // A board's readings, and whether any of its requests was sent and answered.
    struct BoardRead {
        BoardReadings readings;
        bool asked = false;
        bool answered = false;
    };
    BoardRead Read(SnmpAsker& asker, const UnitBoard& board);
    std::string SlotOid(int slot, const std::string& tail) const;
};

}  // namespace kestal
