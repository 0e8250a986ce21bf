#include "snmp/unit_table.h"

#include <algorithm>
#include <chrono>
#include <numeric>

#include "snmp/snmp_engine.h"
#include "snmp/snmp_request.h"

namespace kestal {

namespace {

// The blocking exchange, counted: it tells only how a request ended, so a request answered after a
// retry is not seen as retried; one that timed out used every try.
class CountingAsker final : public SnmpAsker {
public:
    CountingAsker(SnmpAsker& asker, SnmpCounts& counts) : asker_(asker), counts_(counts) {}
    std::unique_ptr<SnmpRequest> Ask(const std::vector<std::string>& oids, int pduType, const std::string& address,
                                     const std::string& community, std::chrono::microseconds timeout,
                                     int retries) override {
        std::unique_ptr<SnmpRequest> request = asker_.Ask(oids, pduType, address, community, timeout, retries);
        // A request refused without traffic (an address breaking the rule, a text that is no OID) ends
        // with an error and no answer; anything else went out.
        if (request->Status() == kSnmpStatusError && !request->HasResponse()) return request;
        ++counts_.requests;
        if (request->Status() == kSnmpStatusTimeout) {
            ++counts_.timeouts;
            counts_.retries += static_cast<uint64_t>(std::max(retries, 0));
        }
        return request;
    }

private:
    SnmpAsker& asker_;
    SnmpCounts& counts_;
};

}  // namespace

UnitTable::UnitTable(const std::vector<UnitAddress>& units, const board_type::Catalogue& catalogue,
                     const SnmpSettings& settings, const std::map<int, std::string>& communities,
                     const std::map<int, SnmpTiming>& timings)
    : catalogue_(catalogue), settings_(settings) {
    for (const UnitAddress& unit : units) {
        SnmpSettings own = settings_;
        if (auto found = communities.find(unit.id); found != communities.end()) own.community = found->second;
        if (auto found = timings.find(unit.id); found != timings.end()) {
            own.timeout = found->second.timeout;
            own.retries = found->second.retries;
        }
        pollers_.insert_or_assign(unit.id, UnitPoller(unit.address, catalogue_, own));
    }
}

void UnitTable::ForEachPoller(const std::function<void(size_t, UnitPoller&, SnmpAsker&)>& work, Start start) {
    std::vector<UnitPoller*> order;
    order.reserve(pollers_.size());
    for (auto& [id, poller] : pollers_) order.push_back(&poller);
    std::vector<size_t> starts(order.size());
    std::iota(starts.begin(), starts.end(), size_t{0});
    // A unit that did not answer last time most likely waits out a whole timeout window again. Started
    // first, it waits while the others are asked; started in its turn, near the end, its window would
    // add to the time of the whole run. One after the other, the units keep their id order.
    if (start == Start::SilentFirst && settings_.concurrentUnits > 1)
        std::stable_partition(starts.begin(), starts.end(), [&](size_t i) {
            return !order[i]->Discovered() || order[i]->ModelUnknown() || !order[i]->AnsweredLastPoll();
        });
    ForEachUnit(order.size(), [&](size_t k, SnmpAsker& asker) { work(starts[k], *order[starts[k]], asker); });
}

void UnitTable::ForEachUnit(size_t count, const std::function<void(size_t, SnmpAsker&)>& work) {
    if (settings_.concurrentUnits <= 1) {
        CountingAsker asker(BlockingAsker(), counts_);
        for (size_t i = 0; i < count; ++i) work(i, asker);
        return;
    }
    counts_ += SnmpEngine(settings_.concurrentUnits).Run(count, work);
}

BoardList UnitTable::AddUnit(int id, const std::string& address) {
    UnitPoller& poller =
        pollers_.insert_or_assign(id, UnitPoller(address, catalogue_, settings_)).first->second;
    poller.Discover(BlockingAsker());
    return poller.Boards();
}

void UnitTable::RemoveUnit(int id) {
    pollers_.erase(id);
    probes_.Forget(id);
}

UnitPoller* UnitTable::Find(int id) {
    auto found = pollers_.find(id);
    return found == pollers_.end() ? nullptr : &found->second;
}

const UnitPoller* UnitTable::Find(int id) const {
    auto found = pollers_.find(id);
    return found == pollers_.end() ? nullptr : &found->second;
}

std::vector<int> UnitTable::Discover(const std::vector<int>& silentBefore) {
    BeginCycle();
    std::vector<int> probed;
    probes_.NewRound();
    for (int id : silentBefore) {
        UnitPoller* poller = Find(id);
        if (!poller || poller->Discovered()) continue;
        SendProbe(id, *poller);
        probed.push_back(id);
    }
    std::sort(probed.begin(), probed.end());
    ForEachPoller([](size_t, UnitPoller& poller, SnmpAsker& asker) {
        if (!poller.Discovered()) poller.Discover(asker);
    });
    if (!probed.empty()) {
        std::vector<UnitPoller*> back;
        for (int id : TakeProbeAnswers(probed)) back.push_back(Find(id));
        if (!back.empty())
            ForEachUnit(back.size(), [&](size_t k, SnmpAsker& asker) { back[k]->Discover(asker); });
    }
    std::vector<int> changed;
    for (auto& [id, poller] : pollers_) {
        if (poller.TakeBoardsChanged()) changed.push_back(id);
    }
    return changed;
}

std::map<int, BoardList> UnitTable::FetchNewBoards() {
    std::vector<BoardList> found(pollers_.size());
    ForEachPoller([&](size_t i, UnitPoller& poller, SnmpAsker& asker) { found[i] = poller.FetchBoards(asker); });
    std::map<int, BoardList> byId;
    size_t i = 0;
    for (const auto& [id, poller] : pollers_) {
        if (!found[i].empty()) byId[id] = std::move(found[i]);
        ++i;
    }
    return byId;
}

PollResult UnitTable::Poll(const PolledSlots& skipped, const std::function<void(size_t, size_t)>& progress) {
    // A probe answered since the last poll: its unit is an ordinary one again.
    for (int id : probes_.TakeAnswered())
        if (UnitPoller* poller = Find(id)) poller->Revive();
    BeginCycle();
    // The units that stay silent get one probe each and are not waited for.
    probedIds_.clear();
    probes_.NewRound();
    std::chrono::microseconds probeWait{0};
    for (auto& [id, poller] : pollers_) {
        if (!poller.LongSilent()) continue;
        SendProbe(id, poller);
        probedIds_.push_back(id);
        probeWait = std::max(probeWait, poller.Timing().timeout);
    }
    const auto probesSent = std::chrono::steady_clock::now();
    changedIds_.clear();
    std::vector<const std::set<int>*> slots;
    static const std::set<int> none;
    for (const auto& [id, poller] : pollers_) {
        auto entry = skipped.find(id);
        slots.push_back(entry == skipped.end() ? &none : &entry->second);
    }
    std::vector<UnitReadings> readings(pollers_.size());
    std::vector<int64_t> startTimes(pollers_.size(), 0);
    size_t done = 0;  // the engine runs every unit's turn on this thread
    const auto pollUnit = [&](size_t i, UnitPoller& poller, SnmpAsker& asker) {
        readings[i] = poller.PollReadings(asker, *slots[i]);
        // The up time of a unit that answered tells whether it restarted since the last poll.
        if (poller.AnsweredLastPoll() && !readings[i].empty()) startTimes[i] = poller.StartTime(asker);
    };
    ForEachPoller(
        [&](size_t i, UnitPoller& poller, SnmpAsker& asker) {
            pollUnit(i, poller, asker);
            if (progress) progress(++done, readings.size());
        },
        Start::SilentFirst);
    // Probes answered while the others were asked: those units are asked in full at once.
    if (!probedIds_.empty()) {
        if (awaitProbes_) probes_.AwaitAnswers(probesSent + probeWait);
        const std::vector<int> answered = TakeProbeAnswers(probedIds_);
        std::vector<std::pair<size_t, UnitPoller*>> back;
        size_t i = 0;
        for (auto& [id, poller] : pollers_) {
            if (std::binary_search(answered.begin(), answered.end(), id)) back.emplace_back(i, &poller);
            ++i;
        }
        if (!back.empty())
            ForEachUnit(back.size(), [&](size_t k, SnmpAsker& asker) { pollUnit(back[k].first, *back[k].second, asker); });
    }
    PollResult result;
    silentIds_.clear();
    pollStartTimes_.clear();
    size_t i = 0;
    for (auto& [id, poller] : pollers_) {
        if (startTimes[i] > 0) pollStartTimes_[id] = startTimes[i];
        if (!readings[i].empty()) result[id] = std::move(readings[i]);
        ++i;
        if (poller.TakeBoardsChanged()) changedIds_.push_back(id);
        if (!poller.AnsweredLastPoll()) silentIds_.push_back(id);
        poller.CountPoll();
    }
    return result;
}

void UnitTable::RestoreSilentPolls(const std::map<int, int>& silentPolls) {
    for (const auto& [id, polls] : silentPolls)
        if (UnitPoller* poller = Find(id)) poller->RestoreSilentPolls(polls);
}

void UnitTable::SendProbe(int id, UnitPoller& poller) {
    poller.BeginSilentCycle();
    if (probes_.Send(id, poller.Address(), poller.Community())) ++counts_.requests;
}

std::vector<int> UnitTable::TakeProbeAnswers(const std::vector<int>& probed) {
    std::vector<int> back;
    for (int id : probes_.TakeAnswered()) {
        UnitPoller* poller = Find(id);
        if (!poller) continue;
        poller->Revive();
        if (!std::binary_search(probed.begin(), probed.end(), id)) continue;
        poller->BeginCycle();
        back.push_back(id);
    }
    return back;
}

void UnitTable::BeginCycle() {
    for (auto& [id, poller] : pollers_) poller.BeginCycle();
}

std::optional<BoardReadings> UnitTable::ReadBoard(int id, int slot) {
    UnitPoller* poller = Find(id);
    if (!poller) return BoardReadings{};
    return poller->ReadBoardOnce(BlockingAsker(), slot);
}

std::string UnitTable::Community(int id) const {
    const UnitPoller* poller = Find(id);
    return poller ? poller->Community() : std::string();
}

void UnitTable::SetCommunity(int id, std::string community) {
    if (UnitPoller* poller = Find(id)) {
        poller->SetCommunity(std::move(community));
        poller->Revive();  // the operator's change deserves a full try at the next poll
    }
}

SnmpTiming UnitTable::Timing(int id) const {
    const UnitPoller* poller = Find(id);
    return poller ? poller->Timing() : settings_.Timing();
}

void UnitTable::SetTiming(int id, const SnmpTiming& timing) {
    if (UnitPoller* poller = Find(id)) {
        poller->SetTiming(timing);
        poller->Revive();  // the operator's change deserves a full try at the next poll
    }
}

std::map<int, int64_t> UnitTable::StartTimes() {
    std::vector<int64_t> times(pollers_.size());
    ForEachPoller([&](size_t i, UnitPoller& poller, SnmpAsker& asker) { times[i] = poller.StartTime(asker); });
    std::map<int, int64_t> byId;
    size_t i = 0;
    for (const auto& [id, poller] : pollers_) byId[id] = times[i++];
    return byId;
}

}  // namespace kestal
