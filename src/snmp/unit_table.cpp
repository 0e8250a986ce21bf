#include "snmp/unit_table.h"

#include <algorithm>
#include <numeric>

#include "snmp/snmp_engine.h"

namespace kestal {

UnitTable::UnitTable(const std::vector<UnitAddress>& units, const board_type::Catalogue& catalogue,
                     const SnmpSettings& settings, const std::map<int, std::string>& communities)
    : catalogue_(catalogue), settings_(settings) {
    for (const UnitAddress& unit : units) {
        SnmpSettings own = settings_;
        if (auto found = communities.find(unit.id); found != communities.end()) own.community = found->second;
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

void UnitTable::ForEachUnit(size_t count, const std::function<void(size_t, SnmpAsker&)>& work) const {
    if (settings_.concurrentUnits <= 1) {
        for (size_t i = 0; i < count; ++i) work(i, BlockingAsker());
        return;
    }
    SnmpEngine(settings_.concurrentUnits).Run(count, work);
}

BoardList UnitTable::AddUnit(int id, const std::string& address) {
    UnitPoller& poller =
        pollers_.insert_or_assign(id, UnitPoller(address, catalogue_, settings_)).first->second;
    poller.Discover(BlockingAsker());
    return poller.Boards();
}

void UnitTable::RemoveUnit(int id) { pollers_.erase(id); }

UnitPoller* UnitTable::Find(int id) {
    auto found = pollers_.find(id);
    return found == pollers_.end() ? nullptr : &found->second;
}

const UnitPoller* UnitTable::Find(int id) const {
    auto found = pollers_.find(id);
    return found == pollers_.end() ? nullptr : &found->second;
}

std::vector<int> UnitTable::Discover() {
    BeginCycle();
    ForEachPoller([](size_t, UnitPoller& poller, SnmpAsker& asker) {
        if (!poller.Discovered()) poller.Discover(asker);
    });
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
    BeginCycle();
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
    ForEachPoller(
        [&](size_t i, UnitPoller& poller, SnmpAsker& asker) {
            readings[i] = poller.PollReadings(asker, *slots[i]);
            // The up time of a unit that answered tells whether it restarted since the last poll.
            if (poller.AnsweredLastPoll() && !readings[i].empty()) startTimes[i] = poller.StartTime(asker);
            if (progress) progress(++done, readings.size());
        },
        Start::SilentFirst);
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
    }
    return result;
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
    if (UnitPoller* poller = Find(id)) poller->SetCommunity(std::move(community));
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
