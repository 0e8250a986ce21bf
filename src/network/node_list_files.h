#pragma once
// NodeListFiles: the node list's files in data/ of the station folder (data.ini, comments.ini,
// checked.ini, config.ini, communities.ini, unit_snmp.ini,
// upstream.ini) and what the node list knows about their state. The formats live in
// node_list_file.h and side_files.h; this class decides when a file may be written.
//
// A damaged file is read as far as it is sound, reported once (log and operator, naming the file and
// the line), and set aside as ".damaged" before the first write over it. Nothing is written before the
// files were read (MarkRead): a node list whose catalogue could not be loaded never touches them.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>

#include "network/node_list_file.h"
#include "network/node_param.h"
#include "network/side_files.h"
#include "network/unit_communities.h"
#include "network/unit_snmp_file.h"
#include "network/upstream/upstream_settings.h"
#include "platform/diag_log.h"
#include "platform/prompter.h"
#include "model/write_failures.h"

namespace kestal {

class NodeListFiles {
public:
    NodeListFiles(const std::filesystem::path& dataFolder, Prompter& prompter);

    // The readers report damage and remember it for the next write.
    NodeListFile ReadNodeList();
    void ReadComments(std::vector<GroupParam>& groups);
    CheckedFile ReadChecked();
    UnitCommunities ReadCommunities();
    UnitSnmpEntries ReadUnitSnmp();
    // Reads upstream.ini without telling anything: its entries are checked against the groups first,
    // and what is wrong with it is told with ReportUpstreamDamage.
    UpstreamFile ReadUpstream() const;
    void ReportUpstreamDamage(const FileDamage& damage) { ReportDamage(upstream_, damage); }
    // The first line of config.ini: the database folder, or "" when none is set.
    std::string ReadDbFolder() const;

    // From now on the writers may write.
    void MarkRead() { filesRead_ = true; }

    // The writers return false when nothing was written.
    bool WriteNodeList(const std::vector<GroupParam>& groups);
    // Writes the node list file even before the files were read: for a list that replaces the one on
    // file as a whole (a map import).
    bool ReplaceNodeList(const std::vector<GroupParam>& groups);
    bool WriteComments(const std::vector<GroupParam>& groups);
    bool WriteChecked(const CheckedBoards& checked);
    // Mode 0600: the communities are credentials.
    bool WriteCommunities(const UnitCommunities& communities);
    bool WriteUnitSnmp(const UnitSnmpEntries& entries);
    bool WriteUpstream(const UpstreamSettings& settings);
    // Keeps upstream.ini aside as ".damaged" (its entries could not be carried into a new list).
    void SetUpstreamAside();
    // False (nothing written) also for a path the file's code page cannot hold.
    bool WriteDbFolder(const std::string& folder);

    void RemoveDbFolderSetting();
    // The setting holds a NUL byte: cut there, it would name another folder. Reported as damage; the
    // file is set aside before the next setting is written.
    void ReportDbFolderDamaged();
    // Removes checked.ini, so that the next node list polls every board of every unit.
    void RemoveChecked();
    void RemoveCommunities();
    void RemoveUnitSnmp();
    // Removes the temporary files that writes of the data folder's files (these, the poll timer's and
    // the station's options), killed before their rename, left there; see RemoveStaleTemporaries.
    void RemoveStaleTemporaries() const;

    // The files that could not be written since the last call (each also in the log).
    WriteFailures TakeWriteFailures() { return std::exchange(failures_, WriteFailures{}); }

private:
    // A file of the list and whether it was found damaged (then it is set aside before a write).
    struct ListFile {
        std::filesystem::path path;
        bool damaged = false;
    };

    void ReportDamage(ListFile& file, const FileDamage& damage);
    bool Write(ListFile& file, const std::string& content, bool evenUnread = false, mode_t mode = 0644);

    Prompter& prompter_;
    DiagLogger log_;
    bool filesRead_ = false;
    ListFile nodeList_;
    ListFile comments_;
    ListFile checked_;
    ListFile dbFolder_;
    ListFile communities_;
    ListFile unitSnmp_;
    ListFile upstream_;
    WriteFailures failures_;
};

}  // namespace kestal
