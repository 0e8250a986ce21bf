// NodeList's alarm journal (StationJournal), for a list that polls.
#include "network/node_list.h"

#include "network/station_journal.h"
#include "platform/station_folder.h"
#include "snmp/unit_table.h"

namespace kestal {

namespace fs = std::filesystem;

// Passes journal questions on to journal_, which may be null: then the check succeeds and states,
// settings and failures come back default-built. RestoreSilentPolls dereferences journal_ and
// table_ untested, so both must exist before it is called.
void NodeList::RestoreSilentPolls() {
    if (const auto silentPolls = journal_->SilentPolls(kLongSilentPolls)) table_->RestoreSilentPolls(*silentPolls);
}

bool NodeList::CheckJournal() { return journal_ ? journal_->Check() : true; }

AlarmStates NodeList::JournalStates() { return journal_ ? journal_->States() : AlarmStates{}; }

fs::path NodeList::JournalPath() const { return DataFolder(stationFolder_) / "journal.sqlite"; }

// Returns a reference, so the fallback is static and outlives the call.
const AlarmSettings& NodeList::Alarms() const {
    static const AlarmSettings none;
    return journal_ ? journal_->Alarms() : none;
}

WriteFailures NodeList::SetAlarms(AlarmSettings settings) {
    return journal_ ? journal_->SetAlarms(std::move(settings)) : WriteFailures{};
}

}  // namespace kestal
