/*
 * Asks one unit for its model, boards, names and readings, and keeps what it learns between polls.
 * The model completes baseOid_, on which the slot OIDs are built, so Discover or Reattach has to
 * succeed before slot requests make sense. Requests pass through Ask, which stops sending after a
 * timeout until BeginCycle lifts the mark. PollReadings only notes whether the unit answered;
 * CountPoll, called after it, turns that note into the count of silent polls.
 */
#include "snmp/unit_poller.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <span>
#include <utility>

#include "snmp/module_page.h"
#include "snmp/snmp_request.h"
#include "model/unit_address.h"

namespace kestal {

namespace {

constexpr const char* kSlotStartTail = ".1.0";
constexpr const char* kSlotNameTail = ".2.0";
constexpr const char* kModule1Tail = ".21.0";
constexpr const char* kModule2Tail = ".23.0";
// In .1.3.6.1.4.1.32109.12.4.3.2.0, index 7 is the model 12, index 9 the slot 3 and index 10 the
// name column 2.
constexpr size_t kModelPosition = 7;  // 0-based: the 8th sub-identifier
constexpr size_t kSlotPosition = 9;   // base.s.2.0: s is the 10th sub-identifier
constexpr size_t kNamePosition = 10;  // ... and 2 the 11th
constexpr unsigned long kNameColumn = 2;

// The sub-identifiers of one of our own dotted OID texts (".1.3.6...").
std::vector<unsigned long> SubIdentifiers(const std::string& text) {
    std::vector<unsigned long> ids;
    size_t at = 0;
    while (at < text.size()) {
        // Skips a single dot, so ".1.3" gives 1 and 3. A doubled or trailing dot would leave an
        // empty part, on which std::stoul throws.
        if (text[at] == '.') ++at;
        size_t end = text.find('.', at);
        if (end == std::string::npos) end = text.size();
        ids.push_back(std::stoul(text.substr(at, end - at)));
        at = end;
    }
    return ids;
}

bool StartsWith(std::span<const unsigned long> name, const std::vector<unsigned long>& prefix) {
    return name.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), name.begin());
}

// The value's bytes up to the first zero byte.
std::string TextUpToZero(std::span<const unsigned char> bytes) {
    const auto zero = std::find(bytes.begin(), bytes.end(), 0);
    return std::string(bytes.begin(), zero);
}

}  // namespace

// The catalogue is kept by pointer and must outlive the poller. Community and timing are taken
// over here, so later changes to `settings` do not reach it.
UnitPoller::UnitPoller(std::string address, const board_type::Catalogue& catalogue, const SnmpSettings& settings)
    : community_(settings.community),
      address_(std::move(address)),
      catalogue_(&catalogue),
      timing_(settings.Timing()) {}

// Sorted because names are later paired with boards by index in slot order. discovered_ is left
// alone, so the first poll still runs a discovery.
void UnitPoller::SetKnownBoards(BoardList boards) {
    std::stable_sort(boards.begin(), boards.end(), [](const UnitBoard& a, const UnitBoard& b) { return a.slot < b.slot; });
    boards_ = std::move(boards);
}

bool UnitPoller::Discover(SnmpAsker& asker) {
    // Set before the outcome is known: after a failed discovery the next poll goes through
    // Reattach instead of coming back here.
    discovered_ = true;
    const int model = DiscoverModel(asker);
    if (model == -1) {
        modelUnknown_ = true;
        return false;
    }
    baseOid_ = std::string(kEnterpriseRoot) + "." + std::to_string(model) + ".4";
    modelUnknown_ = false;
    // The result is not passed on: true from Discover says that the model is known, not that the
    // slots answered.
    SearchAllSlots(asker);
    return true;
}

std::unique_ptr<SnmpRequest> UnitPoller::Ask(SnmpAsker& asker, const std::vector<std::string>& oids,
                                             int pduType) {
    // Null with the default failure status makes this a timeout. The OIDs are still parsed, so a
    // bad one is logged and reported as an error, as it would be for a request that was sent.
    if (silentThisCycle_) return std::make_unique<SnmpRequest>(oids, pduType, address_, nullptr);
    std::unique_ptr<SnmpRequest> request =
        asker.Ask(oids, pduType, address_, community_, timing_.timeout, timing_.retries);
    // Only a timeout silences the rest of the cycle; after any other failure the next request is
    // still sent.
    if (request->Status() == kSnmpStatusTimeout) silentThisCycle_ = true;
    // Even a response with an error status proves that the unit is there.
    if (request->HasResponse()) silentPolls_ = 0;
    return request;
}

int UnitPoller::DiscoverModel(SnmpAsker& asker) {
    if (!ParseUnitAddress(address_)) return -1;
    // GETNEXT of the root returns the first object after it, whatever the model. A name beginning
    // .1.3.6.1.4.1.32109.12.4 gives model 12.
    const auto request = Ask(asker, {kEnterpriseRoot}, kSnmpGetNext);
    const SnmpBinding* first = request->Answer(0);
    if (!first || first->name.size() <= kModelPosition) return -1;
    const unsigned long model = first->name[kModelPosition];
    // Keeps the conversion to int within range, so a huge sub-identifier cannot turn into a
    // negative model.
    if (model > static_cast<unsigned long>(INT_MAX)) return -1;
    return static_cast<int>(model);
}

bool UnitPoller::Probe(SnmpAsker& asker) {
    const auto request = Ask(asker, {kEnterpriseRoot}, kSnmpGetNext);
    // A response with an error status counts as disabled too, not just silence.
    if (request->Failed()) {
        DIAG_LOG(request->Log(), info) << address_ << " disabled";
        return false;
    }
    DIAG_LOG(request->Log(), trace) << address_ << " active";
    return true;
}

// A unit that answers gets two GETNEXTs of the same root, one for the probe and one for the model.
// baseOid_ changes only when both succeed, so a failure leaves the old base in place.
bool UnitPoller::Reattach(SnmpAsker& asker) {
    if (!Probe(asker)) return false;
    const int model = DiscoverModel(asker);
    if (model == -1) return false;
    baseOid_ = std::string(kEnterpriseRoot) + "." + std::to_string(model) + ".4";
    modelUnknown_ = false;
    return true;
}

// The pointer leads into boards_ and is valid only until that list is replaced, extended or
// sorted.
const UnitBoard* UnitPoller::FindBoard(int slot) const {
    auto found = std::find_if(boards_.begin(), boards_.end(), [slot](const UnitBoard& board) { return board.slot == slot; });
    return found == boards_.end() ? nullptr : &*found;
}

// With model 12, slot 3 and tail ".2.0" this gives .1.3.6.1.4.1.32109.12.4.3.2.0.
std::string UnitPoller::SlotOid(int slot, const std::string& tail) const {
    return baseOid_ + "." + std::to_string(slot) + tail;
}

// Asking GETNEXT for the start object base.s.1.0 is expected to return the next one, base.s.2.0,
// which is the board's name; that is why the answers are checked for the name column. An empty
// list means that no board was recognised, nullopt that the request failed.
std::optional<BoardList> UnitPoller::SearchSlots(SnmpAsker& asker, const std::vector<int>& slots) {
    std::vector<std::string> oids;
    for (int slot : slots) oids.push_back(SlotOid(slot, kSlotStartTail));
    const auto request = Ask(asker, oids, kSnmpGetNext);
    if (request->Failed()) {
        DIAG_LOG(request->Log(), warning)
            << address_ << " boards get ERROR " << request->Status() << ' '
            << (request->HasResponse() ? std::to_string(request->ErrorIndex()) : std::string());
        return std::nullopt;
    }
    // A name counts only under this unit's base, for a slot asked that is not already found in this
    // answer: a unit lacking a slot's start object answers two GETNEXTs with the same name, and that
    // board must not be counted twice.
    const std::vector<unsigned long> base = SubIdentifiers(baseOid_);
    BoardList found;
    for (const SnmpBinding& binding : request->Bindings()) {
        // The size test comes first because it also covers the later read of kSlotPosition.
        if (binding.name.size() <= kNamePosition || binding.name[kNamePosition] != kNameColumn) continue;
        if (!StartsWith(binding.name, base) || binding.type != kAsnOctetString) continue;
        const unsigned long slot = binding.name[kSlotPosition];
        if (slot < kFirstSlot || slot > kLastSlot) continue;
        const int s = static_cast<int>(slot);
        if (std::find(slots.begin(), slots.end(), s) == slots.end() ||
            std::any_of(found.begin(), found.end(), [s](const UnitBoard& b) { return b.slot == s; }))
            continue;
        const std::string_view name(reinterpret_cast<const char*>(binding.bytes.data()), binding.bytes.size());
        // A name the catalogue does not know leaves its slot out of the result, as if it were
        // empty.
        if (const board_type::BoardType* type = board_type::FindBoardTypeByName(*catalogue_, name))
            found.push_back({s, type});
    }
    DIAG_LOG(request->Log(), trace) << address_ << " boards get OK " << found.size();
    return found;
}

bool UnitPoller::SearchAllSlots(SnmpAsker& asker) {
    std::vector<int> slots;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) slots.push_back(slot);
    const std::optional<BoardList> found = SearchSlots(asker, slots);
    if (found) {
        BoardList boards = *found;
        std::stable_sort(boards.begin(), boards.end(), [](const UnitBoard& a, const UnitBoard& b) { return a.slot < b.slot; });
        // Compared after sorting, so a different order of the answers alone does not count as a
        // change.
        if (boards != boards_) boardsChanged_ = true;
        boards_ = std::move(boards);
        // Set only after a successful search. Until then, a unit that comes back is asked for all
        // slots again, not just for the unknown ones.
        searched_ = true;
    }
    // Runs after a failed search too, since the known boards stay. If that search timed out, this
    // request takes its timeout at once.
    ReadBoardNames(asker);
    return found.has_value();
}

BoardList UnitPoller::FetchBoards(SnmpAsker& asker) {
    if (modelUnknown_ && !Reattach(asker)) return {};

    std::vector<int> slots;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        // Slots with a known board are not asked again, so a board swapped for another type is not
        // noticed here; SearchAllSlots does that.
        if (!FindBoard(slot)) slots.push_back(slot);
    }
    BoardList added;
    if (!slots.empty()) {
        if (std::optional<BoardList> found = SearchSlots(asker, slots)) added = std::move(*found);
        boards_.insert(boards_.end(), added.begin(), added.end());
        // The new boards were appended at the end, and ReadBoardNames needs the list in its final
        // order.
        std::stable_sort(boards_.begin(), boards_.end(),
                         [](const UnitBoard& a, const UnitBoard& b) { return a.slot < b.slot; });
    }
    ReadBoardNames(asker);
    return added;
}

// names[i] belongs to boards_[i], so boards_ must not change between the request and this loop.
// When the request fails the map ends up empty, and BoardName falls back to the names of the board
// types.
void UnitPoller::ReadBoardNames(SnmpAsker& asker) {
    const std::vector<std::string> names = FetchBoardNames(asker);
    boardNames_.clear();
    for (size_t i = 0; i < names.size() && i < boards_.size(); ++i) boardNames_[boards_[i].slot] = names[i];
}

std::vector<std::string> UnitPoller::FetchBoardNames(SnmpAsker& asker) {
    if (boards_.empty()) return {};
    std::vector<std::string> oids;
    for (const UnitBoard& board : boards_) oids.push_back(SlotOid(board.slot, kSlotNameTail));
    const auto request = Ask(asker, oids, kSnmpGet);
    if (request->Failed()) return {};
    std::vector<std::string> names;
    for (size_t i = 0; i < oids.size(); ++i) {
        const SnmpBinding* binding = request->Answer(i);
        // A missing answer still adds an empty string, which keeps the later names at the index of
        // their boards.
        names.push_back(binding ? TextUpToZero(binding->bytes) : std::string());
    }
    DIAG_LOG(request->Log(), trace) << address_ << " all boards names get OK " << names.size();
    return names;
}

std::string UnitPoller::BoardName(int slot) const {
    // An empty name reported by the unit is returned as it is; the fallback serves only slots with
    // no entry.
    if (auto named = boardNames_.find(slot); named != boardNames_.end()) return named->second;
    // Before the unit was asked: the name boards of its type report.
    const UnitBoard* board = FindBoard(slot);
    if (!board || !board->type) return {};
    return board->type->board_names.empty() ? board->type->name : board->type->board_names.front();
}

int64_t UnitPoller::StartTime(SnmpAsker& asker) {
    if (modelUnknown_) return 0;
    const auto request = Ask(asker, {kUpTimeOid}, kSnmpGet);
    if (request->Failed()) return 0;
    const SnmpBinding* binding = request->Answer(0);
    const bool usable = binding && binding->length > 0 && binding->number &&
                        (binding->type == kAsnInteger || binding->type == kAsnTimeTicks ||
                         binding->type == kAsnInteger64);
    // TimeTicks count up to 2^32 - 1 hundredths; the signed types give a negative count for a
    // garbage answer, which would put the start in the future.
    const int64_t ticks = !usable ? -1
                          : binding->type == kAsnTimeTicks
                              ? int64_t(uint32_t(*binding->number & 0xFFFFFFFF))
                              : int64_t(int32_t(uint32_t(*binding->number & 0xFFFFFFFF)));
    if (ticks < 0) {
        DIAG_LOG(request->Log(), warning) << address_ << " runtime get BAD";
        return 0;
    }
    DIAG_LOG(request->Log(), trace) << address_ << " runtime get OK";
    // 360050 ticks are 3600 whole seconds, so the start lies an hour before now. Fewer than 100
    // ticks round down to 0, which is returned as not known.
    const int64_t seconds = ticks / 100;
    if (seconds == 0) return 0;
    return static_cast<int64_t>(std::time(nullptr)) - seconds;
}

// Needs a board with a non-null type. One that has neither modules nor parameters sends nothing
// and leaves `asked` false, which ReadBoardOnce tells apart from silence.
UnitPoller::BoardRead UnitPoller::Read(SnmpAsker& asker, const UnitBoard& board) {
    BoardRead read;
    if (board.type->sfp) {
        for (const char* tail : {kModule1Tail, kModule2Tail}) {
            const auto request = Ask(asker, {SlotOid(board.slot, tail)}, kSnmpGet);
            const ModuleReadings module = DecodeModulePage(*request);
            read.asked = true;
            // One answered page is enough for the board to count as answered, even if the other
            // one timed out.
            if (request->HasResponse()) read.answered = true;
            read.readings.insert(read.readings.end(), module.begin(), module.end());
        }
    } else if (!board.type->params.empty()) {
        std::vector<std::string> oids;
        for (const board_type::BoardParam& param : board.type->params)
            oids.push_back(SlotOid(board.slot, param.oid));
        const auto request = Ask(asker, oids, kSnmpGet);
        read.asked = true;
        if (request->HasResponse()) read.answered = true;
        // IntValues returns one value per OID in the order sent, so index i is also the index of
        // the parameter.
        const std::vector<int32_t> values = request->IntValues();
        for (size_t i = 0; i < values.size(); ++i) {
            double value = values[i];
            // The rule is a divisor: a raw 235 with a rule of 10 reads as 23.5.
            if (board.type->params[i].rule) value /= *board.type->params[i].rule;
            read.readings.push_back(value);
        }
    }
    return read;
}

BoardReadings UnitPoller::ReadBoard(SnmpAsker& asker, int slot) {
    const UnitBoard* known = FindBoard(slot);
    if (!known) return {};
    BoardRead read = Read(asker, *known);
    // Only ever raises the flag; PollReadings clears it once at its start, so one answering board
    // marks the whole poll as answered.
    if (read.answered) answeredLastPoll_ = true;
    return std::move(read.readings);
}

std::optional<BoardReadings> UnitPoller::ReadBoardOnce(SnmpAsker& asker, int slot) {
    BeginCycle();  // a question of its own: the unit is asked whatever the last poll found
    const UnitBoard* known = FindBoard(slot);
    if (!known) return BoardReadings{};
    BoardRead read = Read(asker, *known);
    if (read.answered) answeredLastPoll_ = true;
    // A board with nothing to ask returns empty readings, not nullopt.
    if (read.asked && !read.answered) return std::nullopt;
    return std::move(read.readings);
}

UnitReadings UnitPoller::PollReadings(SnmpAsker& asker, const std::set<int>& skipped) {
    // Cleared first, so the early returns below leave the poll marked as unanswered unless the
    // model was found.
    answeredLastPoll_ = false;
    if (!discovered_) {
        if (!Discover(asker)) return {};
        answeredLastPoll_ = true;
    } else if (modelUnknown_) {
        if (!Reattach(asker)) return {};
        answeredLastPoll_ = true;
        // A unit silent since the station opened may have had its boards changed meanwhile.
        if (!searched_) {
            SearchAllSlots(asker);
        } else if (FetchBoards(asker).empty()) {
            // With no board added the poll ends here, though it counts as answered. The model is
            // known now, so the next poll goes straight to the readings.
            return {};
        } else {
            boardsChanged_ = true;
        }
        if (boards_.empty()) return {};
    }
    bool asked = false;
    UnitReadings result;
    for (const UnitBoard& board : boards_) {
        if (skipped.count(board.slot)) continue;
        asked = true;
        // After a timeout the remaining boards are still entered, with failure values and without
        // further waiting.
        result[board.slot] = ReadBoard(asker, board.slot);
    }
    // A unit asked nothing has nothing unanswered.
    if (!asked) answeredLastPoll_ = true;
    return result;
}

bool UnitPoller::LongSilent() const { return silentPolls_ >= kLongSilentPolls; }

// Call once per poll, after PollReadings. The count stops at kLongSilentPolls: three unanswered
// polls give 1, 2, 3, and a fourth leaves it at 3.
void UnitPoller::CountPoll() {
    if (answeredLastPoll_)
        silentPolls_ = 0;
    else if (silentPolls_ < kLongSilentPolls)
        ++silentPolls_;
}

// Clamped to the range CountPoll itself keeps, so a restored -1 becomes 0 and a restored 9 becomes
// 3.
void UnitPoller::RestoreSilentPolls(int polls) { silentPolls_ = std::clamp(polls, 0, kLongSilentPolls); }

// Reads and clears in one call, so each change is reported once.
bool UnitPoller::TakeBoardsChanged() { return std::exchange(boardsChanged_, false); }

}  // namespace kestal
