// NodeList's polling: the units asked, the boards they changed taken, and the poll's outcome handed to
// the consumers registered with the list.
#include "network/node_list.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <set>
#include <thread>

#include "network/notify/notice_delivery.h"
#include "network/poll/database_writer.h"
#include "network/poll/journal_recorder.h"
#include "network/poll/out_of_limits_grid.h"
#include "network/poll/poll_consumer.h"
#include "network/poll/poll_figures_recorder.h"
#include "platform/atomic_file.h"
#include "snmp/unit_table.h"
#include "store/db_store.h"

namespace kestal {

namespace {

// The databases of a poll are written on both cores of the station's usual machine.
constexpr int kStoreThreads = 2;

}  // namespace

void NodeList::RegisterPollConsumers() {
    pollConsumers_.push_back(std::make_shared<DatabaseWriter>(*store_, kStoreThreads));
    pollConsumers_.push_back(std::make_shared<OutOfLimitsGrid>(*this));
    if (journal_)
        pollConsumers_.push_back(std::make_shared<JournalRecorder>(
            *journal_, *this, [this]() -> const std::map<int, int>& { return Upstreams(); },
            [this](std::time_t at) { return UnitsUnderMaintenance(at); }));
    pollConsumers_.push_back(std::make_shared<PollFiguresRecorder>(*store_));
}

void NodeList::AddPollConsumer(std::shared_ptr<PollConsumer> consumer) {
    if (consumer) pollConsumers_.push_back(std::move(consumer));
}

PollReport NodeList::Poll(const PollProgress& progress) {
    const auto began = std::chrono::steady_clock::now();
    TakeFailures();  // logged where they happened; the poll reports its own
    table_->TakeCounts();  // what was asked before the poll is not the poll's
    std::set<int> undiscovered;  // the units this poll discovers: the others whose boards change came back
    PollOutcome outcome = AskUnits(progress, undiscovered);
    outcome.began = began;
    // The first files of the units this poll found new are flushed together, once, when the poll ends.
    DeferredNewFileSync newFiles;
    TakeBoardChanges(undiscovered, outcome);
    KeepLastReadings(outcome);

    PollReport report;
    report.time = outcome.time;
    report.treeChanged = outcome.treeChanged;
    report.changedUnits = outcome.changedUnits;
    report.silentUnits = outcome.silentUnits;
    report.probedUnits = outcome.probedUnits;
    // The round of updates holds every consumer's: the poll statistics are its last.
    store_->BeginUpdates();
    HandToConsumers(outcome, report);
    if (delivery_) delivery_->Wake();  // the poll's messages are in the queue
    report.cacheUnreachable = store_->EndUpdates();
    report.writeFailures.Add(TakeFailures());
    report.readings = std::move(outcome.readings);
    return report;
}

PollOutcome NodeList::AskUnits(const PollProgress& progress, std::set<int>& undiscovered) {
    PollOutcome outcome;
    // A board the operator unticked is skipped; a board found by the poll's discovery is read.
    kestal::PolledSlots skipped;
    for (const auto& [id, unit] : units_) {
        for (const auto& [slot, board] : unit.boards)
            if (!board.polled) skipped[id].insert(slot);
    }
    for (const auto& [id, poller] : table_->Pollers()) {
        if (!poller.Discovered()) undiscovered.insert(id);
    }
    outcome.readings = table_->Poll(skipped, progress);
    outcome.silentUnits = table_->SilentIds();
    outcome.silent = std::set<int>(outcome.silentUnits.begin(), outcome.silentUnits.end());
    outcome.probedUnits = table_->ProbedIds();
    LogSilenceChanges(outcome.silentUnits);
    return outcome;
}

void NodeList::TakeBoardChanges(const std::set<int>& undiscovered, PollOutcome& outcome) {
    const std::vector<int> changed = table_->ChangedIds();
    if (!changed.empty()) outcome.treeChanged = true;
    for (int id : changed) MergeBoards(id, undiscovered.count(id) ? BoardsFrom::FirstAnswer : BoardsFrom::Return);
    RegisterAgain(changed);
    outcome.changedUnits = changed;
    if (SyncBoards(&outcome.changedUnits)) outcome.treeChanged = true;
    std::sort(outcome.changedUnits.begin(), outcome.changedUnits.end());
    outcome.changedUnits.erase(std::unique(outcome.changedUnits.begin(), outcome.changedUnits.end()),
                               outcome.changedUnits.end());
    for (auto& [id, unit] : units_) {
        if (const UnitPoller* poller = table_->Find(id)) unit.modelKnown = poller->Discovered() && !poller->ModelUnknown();
    }
    outcome.startTimes = table_->PollStartTimes();
    outcome.unitsAsked = static_cast<int>(table_->Pollers().size());
    const SnmpCounts counts = table_->TakeCounts();
    outcome.requests = counts.requests;
    outcome.retries = counts.retries;
    outcome.timeouts = counts.timeouts;
    // Waiting out the second of the last poll is no cost of this one.
    const auto waitBegan = std::chrono::steady_clock::now();
    WaitOutSecond(lastStored_);
    outcome.waited = std::chrono::steady_clock::now() - waitBegan;
    outcome.time = clock_();
    lastStored_ = outcome.time;
}

void NodeList::KeepLastReadings(const PollOutcome& outcome) {
    // A silent unit's failure values are stored as the database wants them, but they are no readings.
    for (const auto& [id, readings] : outcome.readings) {
        if (outcome.Silent(id)) continue;
        for (const auto& [slot, values] : readings) {
            if (BoardState* board = FindBoardToChange(id, slot)) board->lastReadings = values;
        }
    }
}

void NodeList::HandToConsumers(const PollOutcome& outcome, PollReport& report) {
    for (const std::shared_ptr<PollConsumer>& consumer : pollConsumers_) {
        try {
            consumer->Consume(outcome, report);
        } catch (const std::exception& e) {
            DIAG_LOG(log_, error) << consumer->Name() << " could not take the poll: " << e.what();
            report.writeFailures.Add(consumer->Name() + ": " + e.what());
        }
    }
}

void NodeList::LogSilenceChanges(const std::vector<int>& silentIds) {
    const std::set<int> silent(silentIds.begin(), silentIds.end());
    auto describe = [this](int id) {
        const Unit* unit = FindUnit(id);
        return unit ? unit->name + " (" + unit->address + ")" : "unit " + std::to_string(id);
    };
    for (int id : silent) {
        if (!silentLastPoll_.count(id)) DIAG_LOG(log_, warning) << describe(id) << " does not answer";
    }
    for (int id : silentLastPoll_) {
        if (!silent.count(id) && FindUnit(id)) DIAG_LOG(log_, warning) << describe(id) << " answers again";
    }
    silentLastPoll_ = silent;
}

// A database takes one update per second: readings stored in the second of the last ones would all be
// refused. A clock that was set back by more than a moment is not waited for (those updates fail and
// are reported).
void NodeList::WaitOutSecond(std::time_t stored) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (std::time_t now = clock_(); now <= stored && stored - now < 2; now = clock_()) {
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void NodeList::AwaitProbeAnswers(bool on) { table_->AwaitProbeAnswers(on); }

}  // namespace kestal
