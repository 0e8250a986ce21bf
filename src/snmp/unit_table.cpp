#include "snmp/unit_table.h"

namespace kestal {

UnitTable::UnitTable(const std::vector<UnitAddress>& units, const board_type::Catalogue& catalogue,
                     const SnmpSettings& settings)
    : catalogue(catalogue), settings(settings) {
    for (const UnitAddress& unit : units)
        pollers.insert_or_assign(unit.id, UnitPoller(unit.address, catalogue, settings));
}

BoardList UnitTable::AddUnit(int id, const std::string& address) {
    UnitPoller& poller =
        pollers.insert_or_assign(id, UnitPoller(address, catalogue, settings)).first->second;
    poller.FetchBoards();
    return poller.Boards();
}

void UnitTable::RemoveUnit(int id) { pollers.erase(id); }

UnitPoller* UnitTable::Find(int id) {
    auto found = pollers.find(id);
    return found == pollers.end() ? nullptr : &found->second;
}

const UnitPoller* UnitTable::Find(int id) const {
    auto found = pollers.find(id);
    return found == pollers.end() ? nullptr : &found->second;
}

std::vector<BoardList> UnitTable::FetchNewBoards() {
    std::vector<BoardList> found;
    found.reserve(pollers.size());
    for (auto& [id, poller] : pollers) found.push_back(poller.FetchBoards());
    return found;
}

PollResult UnitTable::Poll(const PolledBoards& polled) {
    changedIds.clear();
    PollResult result;
    result.reserve(pollers.size());
    static const std::vector<int32_t> none;
    for (auto& [id, poller] : pollers) {
        auto entry = polled.find(id);
        result.push_back(poller.PollReadings(entry == polled.end() ? none : entry->second));
        if (poller.TakeBoardsChanged()) changedIds.push_back(id);
    }
    return result;
}

BoardReadings UnitTable::ReadBoard(int id, int position) {
    UnitPoller* poller = Find(id);
    return poller ? poller->ReadBoard(position) : BoardReadings{};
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

std::vector<int64_t> UnitTable::StartTimes() {
    std::vector<int64_t> times;
    times.reserve(pollers.size());
    for (auto& [id, poller] : pollers) times.push_back(poller.StartTime());
    return times;
}

}  // namespace kestal
