// NodeList's files: the node list, the comments, the polled boards, the units' own communities and
// timing, and the database folder, read at opening and written when they change.
#include "network/node_list.h"

#include <system_error>

#include "network/side_file_positions.h"
#include "platform/station_folder.h"
#include "store/db_store.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

// Carries the list's state between memory and its files, with files_ doing the reading and
// writing. Comments and polled marks are filed by position among a unit's boards, while units keep
// boards by slot, so both are translated on the way in and out. What was read for a unit without
// known boards waits in unplacedComments_ and unplacedPolled_ and is saved from there. Units must
// therefore be in place before LoadComments and LoadChecked. The database folder setting decides
// rootPath_.
constexpr const char* kDbFolderGoneText =
    "Папка по указанному пути больше не существует! Будет использоваться корневая папка программы.";

}  // namespace

void NodeList::FixWorkingFolder() {
    const std::string setting = ReadDbFolder();
    if (setting.empty()) return;
    // Comes before the folder checks, and leaves rootPath_ as it was.
    if (setting.find('\0') != std::string::npos) {
        files_.ReportDbFolderDamaged();
        return;
    }
    std::error_code ec;
    // The folder must exist and hold "rrd": "/st" is accepted only with "/st/rrd". With ec, a path
    // that cannot be examined counts as missing instead of throwing.
    if (fs::is_directory(setting, ec) && fs::is_directory(fs::path(setting) / "rrd", ec)) {
        rootPath_ = setting;
        return;
    }
    prompter_.Show(kDbFolderGoneText, kCaptionWarning);
    // A read-only list leaves the setting on file, so the warning comes again at the next opening.
    if (access_ != Access::ReadOnly) files_.RemoveDbFolderSetting();
}

std::map<int, SnmpTiming> NodeList::UnitTimings() const {
    std::map<int, SnmpTiming> timings;
    // Only units with an entry of their own appear in the result.
    for (const auto& [id, entry] : unitSnmp_) timings[id] = TimingOf(entry, settings_.Timing());
    return timings;
}

bool NodeList::SaveUnitSnmp() { return files_.WriteUnitSnmp(unitSnmp_); }

void NodeList::LoadNodeList() {
    NodeListFile file = files_.ReadNodeList();
    for (GroupParam& group : file.groups) groups_.push_back(std::move(group));
    // The highest id is never lowered: with 40 in memory and 25 on file it stays 40.
    maxId_ = std::max(maxId_, file.maxId);
}

bool NodeList::SaveNodeList() { return files_.WriteNodeList(groups_); }

void NodeList::LoadComments() {
    // The file counts comments by position among the unit's current boards (side_file_positions.h); a
    // unit without known boards keeps them all until its boards are found.
    std::vector<GroupParam> carried = groups_;
    for (GroupParam& group : carried) {
        // Gives each unit one empty comment per known board, three for three boards, before the
        // file is read into the copy.
        for (auto& [id, node] : group.nodes) node.comments.assign(Boards(id).size(), std::string());
    }
    files_.ReadComments(carried);
    std::set<int> taken;
    for (const GroupParam& group : carried) {
        for (const auto& [id, node] : group.nodes) {
            Unit* unit = FindUnitToChange(id);
            // A unit may stand in several groups; the comments of its first occurrence are taken
            // and later ones skipped.
            if (!unit || !taken.insert(id).second) continue;
            if (unit->boards.empty()) {
                if (!node.comments.empty()) unplacedComments_[id] = node.comments;
                continue;
            }
            SetCommentsByPosition(*unit, node.comments);
        }
    }
}

bool NodeList::SaveComments() {
    // Works on a copy, so filling in comments for the file leaves groups_ untouched.
    std::vector<GroupParam> carried = groups_;
    for (GroupParam& group : carried) {
        for (auto& [id, node] : group.nodes) {
            node.comments.clear();
            const Unit* unit = FindUnit(id);
            if (!unit) continue;
            // Comments still waiting for their boards are written as they were read; taking them
            // from the empty unit would lose them.
            if (auto unplaced = unplacedComments_.find(id); unplaced != unplacedComments_.end()) {
                node.comments = unplaced->second;
                continue;
            }
            node.comments = CommentsByPosition(*unit);
        }
    }
    return files_.WriteComments(carried);
}

void NodeList::LoadChecked() {
    CheckedFile file = files_.ReadChecked();
    if (!file.present) return;  // every board is polled
    for (auto& [id, unit] : units_) {
        auto entry = file.entries.find(id);
        // A damaged file may have lost the entry of any unit: those it names no entry for poll all
        // their boards rather than none.
        if (entry == file.entries.end() && file.damage) continue;
        // In an undamaged file a missing entry means that no board of the unit is polled, hence
        // the empty list.
        const std::vector<int32_t> positions = entry == file.entries.end() ? std::vector<int32_t>{} : entry->second;
        if (unit.boards.empty()) {
            // Keeps "no entry" (nullopt) apart from "an entry with no positions" (an empty list),
            // so that SaveChecked can write back the same.
            unplacedPolled_[id] = entry == file.entries.end() ? std::nullopt : std::optional(positions);
            continue;
        }
        SetPolledPositions(unit, positions);
    }
}

bool NodeList::SaveChecked() {
    CheckedBoards checked;
    for (const auto& [id, unit] : units_) {
        if (auto unplaced = unplacedPolled_.find(id); unplaced != unplacedPolled_.end()) {
            // Nullopt writes no entry, just as none was read.
            if (unplaced->second) checked[id] = *unplaced->second;
            continue;
        }
        checked[id] = PolledPositions(unit);
    }
    return files_.WriteChecked(checked);
}

void NodeList::LoadCommunities() {
    communities_ = files_.ReadCommunities();
}

bool NodeList::SaveCommunities() { return files_.WriteCommunities(communities_); }

std::string NodeList::ReadDbFolder() const { return files_.ReadDbFolder(); }

bool NodeList::WriteDbFolder(const std::string& folder) { return files_.WriteDbFolder(folder); }

NodeList::DbFolderMove NodeList::MoveDatabases(const std::string& folder) {
    if (access_ == Access::ReadOnly) return DbFolderMove::NotCreated;
    const fs::path rrdFolder = RrdFolder();
    if (folder == rootPath_.string() || (!rrdFolder.empty() && folder == rrdFolder.string()))
        return DbFolderMove::Current;
    // The same folders under other spellings ("/st/", "/st/../st") are the current folder too.
    std::error_code ec;
    // With ec, a folder that does not exist yet compares as not equivalent instead of throwing.
    if (fs::equivalent(folder, rootPath_, ec) || (!rrdFolder.empty() && fs::equivalent(folder, rrdFolder, ec)))
        return DbFolderMove::Current;
    const bool allMoved = store_->SetFolder(folder);
    // allMoved tells only whether everything was moved; whether the switch took place is seen from
    // the store's own folder. For "/data" it must now be "/data/rrd", otherwise rootPath_ stays as
    // it was.
    if (store_->RrdFolder() != fs::path(folder) / "rrd") return DbFolderMove::NotCreated;
    // Set before the setting is written, because the store already works in the new folder: after
    // NotSaved it is in use, but the setting was not written.
    rootPath_ = folder;
    if (!WriteDbFolder(folder)) return DbFolderMove::NotSaved;
    return allMoved ? DbFolderMove::Moved : DbFolderMove::PartlyMoved;
}

}  // namespace kestal
