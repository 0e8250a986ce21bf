#include "snmp/unit_table.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "snmp/snmp_engine.h"

namespace kestal {

UnitTable::UnitTable(const std::vector<UnitAddress>& units, const board_type::Catalogue& catalogue,
                     const SnmpSettings& settings, const std::map<int, std::string>& communities)
    : catalogue_(catalogue), settings_(settings) {
    // Every poller asks its unit for the model while it is made: make them side by side, then file
    // them in list order, a later unit of the same id replacing the earlier one.
    std::vector<std::optional<UnitPoller>> made(units.size());
    ForEachUnit(units.size(), [&](size_t i) {
        SnmpSettings own = settings_;
        if (auto found = communities.find(units[i].id); found != communities.end()) own.community = found->second;
        made[i].emplace(units[i].address, catalogue_, own);
    });
    for (size_t i = 0; i < units.size(); ++i)
        pollers_.insert_or_assign(units[i].id, std::move(*made[i]));
}

void UnitTable::ForEachPoller(const std::function<void(size_t, UnitPoller&)>& work, Start start) {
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
            return order[i]->ModelUnknown() || !order[i]->AnsweredLastPoll();
        });
    ForEachUnit(order.size(), [&](size_t k) { work(starts[k], *order[starts[k]]); });
}

void UnitTable::ForEachUnit(size_t count, const std::function<void(size_t)>& work) const {
    if (settings_.concurrentUnits <= 1) {
        for (size_t i = 0; i < count; ++i) work(i);
        return;
    }
    SnmpEngine(settings_.concurrentUnits).Run(count, work);
}

BoardList UnitTable::AddUnit(int id, const std::string& address) {
    UnitPoller& poller =
        pollers_.insert_or_assign(id, UnitPoller(address, catalogue_, settings_)).first->second;
    poller.FetchBoards();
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

std::vector<BoardList> UnitTable::FetchNewBoards() {
    std::vector<BoardList> found(pollers_.size());
    ForEachPoller([&](size_t i, UnitPoller& poller) { found[i] = poller.FetchBoards(); });
    return found;
}

PollResult UnitTable::Poll(const PolledBoards& polled) {
    BeginCycle();
    changedIds_.clear();
    std::vector<const std::vector<int32_t>*> positions;
    static const std::vector<int32_t> none;
    for (const auto& [id, poller] : pollers_) {
        auto entry = polled.find(id);
        positions.push_back(entry == polled.end() ? &none : &entry->second);
    }
    PollResult result(pollers_.size());
    ForEachPoller([&](size_t i, UnitPoller& poller) { result[i] = poller.PollReadings(*positions[i]); },
                  Start::SilentFirst);
    silentIds_.clear();
    for (auto& [id, poller] : pollers_) {
        if (poller.TakeBoardsChanged()) changedIds_.push_back(id);
        if (!poller.AnsweredLastPoll()) silentIds_.push_back(id);
    }
    return result;
}

void UnitTable::BeginCycle() {
    for (auto& [id, poller] : pollers_) poller.BeginCycle();
}

BoardReadings UnitTable::ReadBoard(int id, int position) {
    UnitPoller* poller = Find(id);
    if (!poller) return {};
    poller->BeginCycle();  // a question of its own: the unit is asked whatever the last poll found
    return poller->ReadBoard(position);
}

std::string UnitTable::BoardName(int id, int position) const {
    if (id < 0) return {};
    const UnitPoller* poller = Find(id);
    return poller ? poller->BoardNameAt(position) : std::string();
}

BoardReadings UnitTable::LastReadings(int id, int position) const {
    const UnitPoller* poller = Find(id);
    if (!poller || position < 0 || static_cast<size_t>(position) >= poller->Boards().size())
        return {};
    auto found = poller->LastReadings().find(position);
    return found == poller->LastReadings().end() ? BoardReadings{} : found->second;
}

std::string UnitTable::Community(int id) const {
    const UnitPoller* poller = Find(id);
    return poller ? poller->Community() : std::string();
}

void UnitTable::SetCommunity(int id, std::string community) {
    if (UnitPoller* poller = Find(id)) poller->SetCommunity(std::move(community));
}

int UnitTable::SelectedBoard(int id) const {
    const UnitPoller* poller = Find(id);
    return poller ? poller->SelectedBoard() : 0;
}

void UnitTable::SetSelectedBoard(int id, int position) {
    if (UnitPoller* poller = Find(id)) poller->SetSelectedBoard(position);
}

std::vector<int64_t> UnitTable::StartTimes() {
    std::vector<int64_t> times(pollers_.size());
    ForEachPoller([&](size_t i, UnitPoller& poller) { times[i] = poller.StartTime(); });
    return times;
}

}  // namespace kestal
