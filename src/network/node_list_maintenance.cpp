// NodeList's maintenance periods: the file read with the list, the periods added and removed, kept
// true when units and groups go, and the units each period covers worked out once per change.
#include "network/node_list.h"

#include <algorithm>

#include "journal/journal_db.h"
#include "network/file_damage.h"
#include "network/group_search.h"
#include "platform/station_folder.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

// Keeps the maintenance schedule in maintenance_ and an index of it in maintenanceIndex_, built
// from the periods and groups_ together. A change to either calls for IndexMaintenance, or
// UnitsUnderMaintenance answers from the old state. Adding and removing copy the schedule, change
// it, write it, and put the copy back if the write fails. DropMaintenance instead keeps its change
// in memory whether or not the file could be written.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    // For text of blanks alone, npos as a start would make substr throw.
    if (first == std::string::npos) return {};
    // For "  ab " first is 2 and the last non-blank is 3, so 3 - 2 + 1 = 2 characters are taken:
    // "ab".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool HasLineBreak(const std::string& text) {
    // The length 3 is given because a string built from the bare literal would end before its NUL,
    // which is to be found too.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

}  // namespace

void NodeList::LoadMaintenance() {
    maintenance_ = MaintenanceSchedule(DataFolder(stationFolder_) / kMaintenanceFileName);
    if (std::optional<FileDamage> damage = maintenance_.Read()) {
        DIAG_LOG(log_, warning) << "Damaged file " << maintenance_.File().string() << ": line " << damage->line;
        prompter_.Show(DamagedFileMessage(maintenance_.File(), *damage), kCaptionWarning);
    }
    // Done after damage as well, with the periods the schedule holds then.
    IndexMaintenance();
}

void NodeList::IndexMaintenance() {
    // Builds a new index and swaps the pointer instead of altering the old one, so a holder of the
    // earlier pointer keeps an unchanged index.
    maintenanceIndex_ = std::make_shared<const MaintenanceIndex>(maintenance_.Periods(), groups_);
}

std::map<int, int64_t> NodeList::UnitsUnderMaintenance(std::time_t at) const {
    return maintenanceIndex_->UnitsCovered(at);
}

MaintenanceChange NodeList::AddMaintenance(MaintenancePeriod period) {
    MaintenanceChange change;
    switch (period.target.kind) {
        case MaintenanceTarget::Kind::Unit: {
            const NodeParam* node = FindNode(period.target.unit);
            if (!node) {
                change.refused = "Нет блока с номером " + std::to_string(period.target.unit) + ".";
                return change;
            }
            // The name comes from the list, not the caller. ImportMap later compares it to decide
            // whether the period still belongs to the unit with this id.
            period.target.name = node->name;
            break;
        }
        case MaintenanceTarget::Kind::Group:
            if (std::none_of(groups_.begin(), groups_.end(),
                             [&period](const GroupParam& group) { return group.name == period.target.name; })) {
                change.refused = "Нет группы «" + period.target.name + "».";
                return change;
            }
            break;
        case MaintenanceTarget::Kind::Network: break;
    }
    change.refused = MaintenanceTimeProblem(period);
    if (!change.refused.empty()) return change;
    // Checked before trimming, which takes off only blanks and tabs: a line break at either end is
    // refused, not removed.
    if (HasLineBreak(period.comment) || HasLineBreak(period.by)) {
        change.refused = "Комментарий к обслуживанию должен умещаться в одну строку.";
        return change;
    }
    // The file's reader drops blanks around a value: the period is kept as it will read back.
    period.comment = Trimmed(period.comment);
    period.by = Trimmed(period.by);
    // Follows the trimming, so a name of blanks alone is also replaced by the login.
    if (period.by.empty()) period.by = OperatorLogin();
    const MaintenanceSchedule before = maintenance_;
    // A read-only list gets number 0 here and takes the failure path below without reaching Write.
    change.number = access_ == Access::ReadOnly ? 0 : maintenance_.Add(std::move(period));
    if (change.number == 0 || !maintenance_.Write()) {
        // Memory goes back to what it was, so a period that is not on file is not applied either.
        maintenance_ = before;
        change.number = 0;
        change.failures.Add((DataFolder(stationFolder_) / kMaintenanceFileName).string() + ": cannot write the file");
        DIAG_LOG(log_, warning) << "Cannot write " << kMaintenanceFileName;
        return change;
    }
    IndexMaintenance();
    return change;
}

MaintenanceChange NodeList::RemoveMaintenance(int number) {
    MaintenanceChange change;
    if (!maintenance_.Find(number)) {
        change.refused = "Нет периода обслуживания с номером " + std::to_string(number) + ".";
        return change;
    }
    const MaintenanceSchedule before = maintenance_;
    maintenance_.Remove(number);
    // In read-only access the removal made above is undone without trying to write.
    if (access_ == Access::ReadOnly || !maintenance_.Write()) {
        maintenance_ = before;
        change.failures.Add((DataFolder(stationFolder_) / kMaintenanceFileName).string() + ": cannot write the file");
        DIAG_LOG(log_, warning) << "Cannot write " << kMaintenanceFileName;
        return change;
    }
    change.number = number;
    IndexMaintenance();
    return change;
}

void NodeList::DropMaintenance(const std::function<bool(const MaintenancePeriod&)>& stale) {
    // The schedule may not have been read yet; the stale periods must be dropped from what is on
    // file.
    if (!maintenance_.Loaded()) LoadMaintenance();
    // RemoveIf runs first whatever the access, so the periods leave memory even in a read-only
    // list. The file is written only if something was removed.
    if (maintenance_.RemoveIf(stale) && access_ != Access::ReadOnly && !maintenance_.Write()) {
        DIAG_LOG(log_, warning) << "Cannot write " << maintenance_.File().string();
        maintenanceFailures_.Add(maintenance_.File().string() + ": cannot write the file");
    }
    // Uses groups_ as it is now: a caller that replaces the groups afterwards must index again, as
    // ImportMap does.
    IndexMaintenance();
}

// Takes the groups as an argument so that a list not yet in place can be asked about. A group is
// known by name alone, so a renamed one counts as gone.
bool NodeList::GroupGone(const MaintenancePeriod& period, const std::vector<GroupParam>& groups) {
    return period.target.kind == MaintenanceTarget::Kind::Group &&
           std::none_of(groups.begin(), groups.end(),
                        [&period](const GroupParam& group) { return group.name == period.target.name; });
}

}  // namespace kestal
