#pragma once
// The alarm journal of a station that polls: the journal's file (data/journal.sqlite) and the tracker
// that keeps its runs and events, opened with the list and kept sound. A journal found damaged, at
// opening or after any use, is set aside, the operator told, and a new one begun. Owned by NodeList;
// the window reaches it only through the station's core.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "journal/alarm_tracker.h"
#include "journal/journal_db.h"
#include "journal/notice_outbox.h"
#include "journal/notice_planner.h"
#include "model/alarm_settings.h"
#include "model/write_failures.h"
#include "platform/diag_log.h"
#include "platform/prompter.h"

namespace kestal {

class StationJournal {
public:
    // Opens the journal `path` with the rules of `dataFolder`'s alarms.ini; events ended longer ago than
    // the retention are removed as of `now`. A journal that cannot be opened is told and stays closed.
    StationJournal(const std::filesystem::path& dataFolder, const std::filesystem::path& path, Prompter& prompter,
                   int64_t now);
    StationJournal(const StationJournal&) = delete;
    StationJournal& operator=(const StationJournal&) = delete;

    // The journal's active events by unit and board, and its counts; empty when it is closed.
    AlarmStates States();
    // Checks the whole journal now: a damaged journal is set aside, the operator told, and a new one
    // begun, as at opening. False when it was damaged.
    bool Check();
    // The count of silent polls the journal holds for each unit it holds silent, up to `atMost`;
    // nullopt when it is closed.
    std::optional<std::map<int, int>> SilentPolls(int atMost);
    // Records one poll's observations: the events it begins and ends. What a damaged journal took is
    // not trusted: the poll's events then go into the new one.
    JournalChanges Record(const PollObservation& poll);
    // After Record: whether the unit's silence, or the reading's alarm, needs no acknowledgement now.
    bool QuietSilence(int unitId) const { return tracker_->QuietSilence(unitId); }
    bool QuietReading(int unitId, int slot, int param) const { return tracker_->QuietReading(unitId, slot, param); }

    // The queue of messages by channel (NoticeOutbox::Status); empty when the journal is closed.
    std::vector<ChannelQueueStatus> NoticeStatus();

    // The messages of every poll's changes are written by `planner`, in the poll's transaction.
    void SetNoticePlanner(std::unique_ptr<NoticePlanner> planner);

    const AlarmSettings& Alarms() const { return tracker_->Settings(); }
    // Sets the rules and writes them to alarms.ini at once; what could not be written is returned.
    WriteFailures SetAlarms(AlarmSettings settings);

private:
    void Open(int64_t now);
    // After a use of the journal: one found damaged is set aside, the operator told, and a new one begun,
    // the tracker starting again from it. True when that happened.
    bool KeepSound();
    // Tells the operator and the log where a damaged journal was kept, or that it could not be set
    // aside (`kept` empty): then the station goes on without a journal.
    void ReportSetAside(const std::filesystem::path& kept);

    const std::filesystem::path dataFolder_;
    const std::filesystem::path path_;
    Prompter& prompter_;
    DiagLogger log_;
    std::unique_ptr<JournalDb> journal_;
    std::unique_ptr<AlarmTracker> tracker_;
    std::unique_ptr<NoticePlanner> planner_;
};

}  // namespace kestal
