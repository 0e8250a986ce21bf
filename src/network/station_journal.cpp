/*
 * Keeps the station's alarm journal usable: opens it, hands each poll to the tracker that records
 * into it, and answers questions from it. The journal, the tracker and an optional notice planner
 * share one database object. Operations that touch the journal end in a damage check, which may
 * replace the journal with a new one and make the tracker reload. Open has to run before anything
 * else, since it creates both the journal and the tracker.
 */
#include "network/station_journal.h"

#include "journal/alarm_rules.h"
#include "platform/settings_file.h"

namespace kestal {

namespace fs = std::filesystem;

StationJournal::StationJournal(const fs::path& dataFolder, const fs::path& path, Prompter& prompter, int64_t now)
    : dataFolder_(dataFolder), path_(path), prompter_(prompter) {
    Open(now);
}

void StationJournal::Open(int64_t now) {
    AlarmSettings alarms = ShowProblems(LoadAlarmSettings(dataFolder_), prompter_);
    journal_ = std::make_unique<JournalDb>(path_, JournalDb::Access::ReadWrite);
    if (!journal_->SetAside().empty()) ReportSetAside(journal_->SetAside());
    if (!journal_->IsOpen()) {
        DIAG_LOG(log_, warning) << "The alarm journal " << path_.string()
                                << " cannot be opened: " << journal_->LastError();
        prompter_.Show(JournalUnusableText(path_), kCaptionWarning);
    } else {
        // The cutoff is worked out in seconds and in 64 bits: 25000 days would be 2160000000
        // seconds, more than a 32-bit int holds.
        journal_->RemoveEndedBefore(now - int64_t{alarms.retentionDays} * 86400);
    }
    // The settings are moved away here, so the retention period has to be read before. KeepSound
    // uses the tracker and can only follow.
    tracker_ = std::make_unique<AlarmTracker>(*journal_, std::move(alarms));
    KeepSound();
}

// True means damage was found and handled, even if no new journal could be begun; results read
// before the call then belong to the old journal.
bool StationJournal::KeepSound() {
    // A journal that could not be set aside stays closed: it is not tried again in this run.
    if (!journal_->IsOpen() || !journal_->Damaged()) return false;
    DIAG_LOG(log_, warning) << "The alarm journal " << path_.string() << " is damaged: " << journal_->LastError();
    ReportSetAside(journal_->BeginAnew());
    // The runs and events the tracker held were those of the damaged journal.
    tracker_->Reload();
    return true;
}

void StationJournal::ReportSetAside(const fs::path& kept) {
    if (kept.empty()) {
        DIAG_LOG(log_, warning) << "The alarm journal cannot be set aside: " << journal_->LastError();
        prompter_.Show(JournalUnusableText(path_), kCaptionWarning);
        return;
    }
    DIAG_LOG(log_, warning) << "The alarm journal was damaged: kept as " << kept.string() << ", a new one begun";
    prompter_.Show(JournalSetAsideText(kept), kCaptionWarning);
}

// Also true for a journal that is not open: false tells only of damage found now.
bool StationJournal::Check() {
    if (journal_->IsOpen()) journal_->Check();
    return !KeepSound();
}

std::optional<std::map<int, int>> StationJournal::SilentPolls(int atMost) {
    // nullopt says there was no journal to ask, unlike an empty map.
    if (!journal_->IsOpen()) return std::nullopt;
    std::map<int, int> silentPolls = journal_->SilentPolls(atMost);
    KeepSound();
    return silentPolls;
}

AlarmStates StationJournal::States() {
    if (!journal_->IsOpen()) return {};
    AlarmStates states = CollectAlarmStates(journal_->ActiveEvents(), journal_->Count().unacknowledged);
    // A new journal holds no events yet.
    if (KeepSound()) return {};
    return states;
}

JournalChanges StationJournal::Record(const PollObservation& poll) {
    JournalChanges changes = tracker_->Record(poll);
    // What a damaged journal took is not to be trusted: the poll's events go into the new one.
    if (KeepSound()) changes = tracker_->Record(poll);
    if (!changes.written)
        DIAG_LOG(log_, warning) << "The alarm journal did not take this poll's events: " << journal_->LastError();
    return changes;
}

std::vector<ChannelQueueStatus> StationJournal::NoticeStatus() {
    if (!journal_->IsOpen()) return {};
    std::vector<ChannelQueueStatus> status = NoticeOutbox(*journal_).Status();
    KeepSound();
    return status;
}

void StationJournal::SetNoticePlanner(std::unique_ptr<NoticePlanner> planner) {
    planner_ = std::move(planner);
    if (!planner_) {
        tracker_->SetBeforeCommit({});
        return;
    }
    // The planner is looked up through `this` at each call, so this object must not move while the
    // tracker holds the callback.
    tracker_->SetBeforeCommit([this](const JournalChanges& changes) { planner_->Plan(*journal_, changes, changes.time); });
}

WriteFailures StationJournal::SetAlarms(AlarmSettings settings) {
    WriteFailures failures;
    // Saved before the move below empties `settings`. A failed write is reported, yet the new
    // settings still apply in this run.
    if (!SaveAlarmSettings(dataFolder_, settings))
        failures.Add((dataFolder_ / kAlarmSettingsFile).string() + ": cannot write the file");
    tracker_->SetSettings(std::move(settings));
    return failures;
}

}  // namespace kestal
