#include "network/node_list_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <system_error>

#include "network/maintenance/maintenance_schedule.h"
#include "network/poll_countdown.h"
#include "network/station_options.h"
#include "platform/atomic_file.h"

namespace kestal {

namespace fs = std::filesystem;

NodeListFiles::NodeListFiles(const fs::path& dataFolder, Prompter& prompter)
    : prompter_(prompter),
      nodeList_{dataFolder / kNodeListFileName},
      comments_{dataFolder / "comments.ini"},
      checked_{dataFolder / "checked.ini"},
      dbFolder_{dataFolder / "config.ini"},
      communities_{dataFolder / kCommunitiesFileName},
      unitSnmp_{dataFolder / kUnitSnmpFileName},
      upstream_{dataFolder / kUpstreamFileName} {}

NodeListFile NodeListFiles::ReadNodeList() {
    NodeListFile file = ReadNodeListFile(nodeList_.path);
    if (file.damage) ReportDamage(nodeList_, *file.damage);
    return file;
}

void NodeListFiles::ReadComments(std::vector<GroupParam>& groups) {
    if (std::optional<FileDamage> damage = ReadCommentsFile(comments_.path, groups)) ReportDamage(comments_, *damage);
}

CheckedFile NodeListFiles::ReadChecked() {
    CheckedFile file = ReadCheckedFile(checked_.path);
    if (file.damage) ReportDamage(checked_, *file.damage);
    return file;
}

UnitCommunities NodeListFiles::ReadCommunities() {
    CommunitiesFile file = ReadCommunitiesFile(communities_.path);
    if (file.damage) ReportDamage(communities_, *file.damage);
    // A member of a local is not moved implicitly on return; without std::move the entries would
    // be copied.
    return std::move(file.entries);
}

UnitSnmpEntries NodeListFiles::ReadUnitSnmp() {
    UnitSnmpFile file = ReadUnitSnmpFile(unitSnmp_.path);
    if (file.damage) ReportDamage(unitSnmp_, *file.damage);
    return std::move(file.entries);
}

UpstreamFile NodeListFiles::ReadUpstream() const { return ReadUpstreamFile(upstream_.path); }

std::string NodeListFiles::ReadDbFolder() const { return ReadDbFolderFile(dbFolder_.path); }

bool NodeListFiles::WriteNodeList(const std::vector<GroupParam>& groups) {
    return Write(nodeList_, FormatNodeListFile(groups));
}

bool NodeListFiles::ReplaceNodeList(const std::vector<GroupParam>& groups) {
    // evenUnread lifts only the wait for MarkRead: a list already flagged as damaged is still kept
    // as a copy first.
    return Write(nodeList_, FormatNodeListFile(groups), /*evenUnread=*/true);
}

bool NodeListFiles::WriteComments(const std::vector<GroupParam>& groups) {
    return Write(comments_, FormatCommentsFile(groups));
}

bool NodeListFiles::WriteChecked(const CheckedBoards& checked) { return Write(checked_, FormatCheckedFile(checked)); }

bool NodeListFiles::WriteCommunities(const UnitCommunities& communities) {
    return Write(communities_, FormatCommunitiesFile(communities), /*evenUnread=*/false, S_IRUSR | S_IWUSR);
}

bool NodeListFiles::WriteUnitSnmp(const UnitSnmpEntries& entries) {
    return Write(unitSnmp_, FormatUnitSnmpFile(entries));
}

bool NodeListFiles::WriteUpstream(const UpstreamSettings& settings) {
    return Write(upstream_, settings.Format());
}

void NodeListFiles::SetUpstreamAside() {
    const fs::path keptAs = SetAsideDamagedFile(upstream_.path);
    if (!keptAs.empty()) DIAG_LOG(log_, warning) << "File " << upstream_.path.string() << " kept as " << keptAs.string();
}

bool NodeListFiles::WriteDbFolder(const std::string& folder) {
    std::optional<std::string> content = FormatDbFolderFile(folder);
    // A path that cannot be formatted stops at the &&, so it returns false without a log line or
    // an entry in failures_.
    return content && Write(dbFolder_, *content, /*evenUnread=*/true);
}

void NodeListFiles::RemoveDbFolderSetting() {
    std::error_code ec;
    // With an error_code, remove does not throw, and a file that is already gone is no error.
    fs::remove(dbFolder_.path, ec);
}

// ReadDbFolder is const and cannot set the flag, so the caller that finds the NUL byte reports it
// through here.
void NodeListFiles::ReportDbFolderDamaged() { ReportDamage(dbFolder_, FileDamage{1, "в пути есть нулевой байт"}); }

void NodeListFiles::RemoveChecked() {
    std::error_code ec;
    fs::remove(checked_.path, ec);
}

void NodeListFiles::RemoveCommunities() {
    std::error_code ec;
    fs::remove(communities_.path, ec);
}

void NodeListFiles::RemoveUnitSnmp() {
    std::error_code ec;
    fs::remove(unitSnmp_.path, ec);
}

void NodeListFiles::RemoveStaleTemporaries() const {
    const fs::path written[] = {nodeList_.path, comments_.path,   checked_.path,  dbFolder_.path,
                                communities_.path, unitSnmp_.path, upstream_.path, kTimerFileName,
                                kStationOptionsFileName, kMaintenanceFileName};
    kestal::RemoveStaleTemporaries(nodeList_.path.parent_path(), [&written](std::string_view name) {
        return std::any_of(std::begin(written), std::end(written),
                           [name](const fs::path& file) { return file.filename() == name; });
    });
}

void NodeListFiles::ReportDamage(ListFile& file, const FileDamage& damage) {
    // The flag outlives the message: Write looks at it later and clears it only after a successful
    // replacement.
    file.damaged = true;
    DIAG_LOG(log_, warning) << "Damaged file " << file.path.string() << ": line " << damage.line;
    prompter_.Show(DamagedFileMessage(file.path, damage), kCaptionWarning);
}

bool NodeListFiles::Write(ListFile& file, const std::string& content, bool evenUnread, mode_t mode) {
    // A refusal is no write failure: it leaves the log and failures_ alone, and the caller sees
    // only false.
    if (!filesRead_ && !evenUnread) return false;
    if (file.damaged) {
        // The damaged file keeps its name until its replacement is written whole: a write that fails
        // leaves it to be read again.
        fs::path keptAs = KeepCopyOfDamagedFile(file.path);
        if (!keptAs.empty()) DIAG_LOG(log_, warning) << "Damaged file " << file.path.string() << " kept as " << keptAs.string();
    }
    if (WriteFileAtomically(file.path, content, mode)) {
        file.damaged = false;
        return true;
    }
    // The damaged flag is left as it was, so the next attempt goes through the keeping step again.
    DIAG_LOG(log_, warning) << "Cannot write " << file.path.string();
    failures_.Add(file.path.string() + ": cannot write the file");
    return false;
}

}  // namespace kestal
