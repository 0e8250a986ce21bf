#pragma once
// The model of the monitored network. NodeList owns the groups and units and everything the station
// keeps per unit: the board catalogue, the unit table (SNMP, one poller per unit), the database store
// (databases, limits, board placement records) and the polled boards of every unit. One call builds it
// from the station folder's files; one call (Poll) reads every unit and stores every reading.
//
// The files: data/boards.json (catalogue), data/data.ini (groups and units), data/comments.ini,
// data/checked.ini, data/config.ini (the database folder) all lie in the station folder's data/; only
// the databases (rrd/) move to the database folder. The node list file is written when the set of units
// changes; the polled boards when a unit is added or removed, the comments when one is removed, and
// both when the list goes.
//
// Messages for the operator go through the Prompter. A damaged file is read as far as it is sound,
// reported with its line, and set aside before it would be overwritten; when the catalogue cannot be
// loaded the list stays empty and writes none of the files it did not read.
//
// Per-unit sequences (ids, board lists, poll result entries, store records) run in ascending unit id.
// Board positions are indexes into the unit's board list in the unit table. Not copyable: the unit
// table and the store refer into the catalogue, which must not move.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/board_type.h"
#include "network/node_param.h"
#include "network/side_files.h"
#include "platform/diag_log.h"
#include "platform/prompter.h"
#include "snmp/snmp_settings.h"
#include "snmp/unit_table.h"
#include "store/db_store.h"

namespace kestal {

class NodeList {
public:
    // Builds the whole model from the files of `stationFolder`, asking every unit for its model and its
    // boards. The SNMP settings are read from the station's data folder.
    NodeList(const std::filesystem::path& stationFolder, Prompter& prompter);
    NodeList(const std::filesystem::path& stationFolder, Prompter& prompter, const SnmpSettings& settings);

    // Writes the comments and the polled-board files, then lets the store and the unit table go.
    ~NodeList();
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;

    // True when a unit of any group has this name or this address.
    bool Exists(const std::string& ip, const std::string& name) const;
    // Adds a unit to the group "Пользовательские" (appended when missing), reads its boards at once,
    // registers it with the store, marks all its boards polled, and writes the node list and
    // polled-board files. Returns the new id.
    int AddNode(const std::string& ip, const std::string& name);
    // Drops the unit's records, removes it from the first group holding it (and the group when it is left
    // empty), and writes the node list, polled-board and comments files.
    void RemoveNode(int id);

    // The unit in the first group, in list order, that holds the id; null when none does.
    NodeParam* FindNode(int id);
    const NodeParam* FindNode(int id) const;
    // The ids of all units of all groups, ascending; an id held by two groups appears twice.
    std::vector<int> GetIds() const;
    // For each id of GetIds, the name of the unit FindNode finds.
    std::vector<std::string> GetNames() const;
    // The ids of the unit table, ascending, each once: the entries of a PollResult belong to them.
    std::vector<int> UnitIds() const;

    // Is the board polled. An id without an entry gets an empty one.
    bool IsChecked(int id, int position);
    std::string GetBoardName(int id, int position) const;
    // The type of the unit's board in `slot` / at `position`; an empty type when there is no such board.
    const board_type::BoardType& GetBoardTypeBySlot(int id, int slot) const;
    const board_type::BoardType& GetBoardTypeAt(int id, int position) const;
    // A copy of the board's limits, one pair per parameter; empty when there is no such board.
    Limits GetBounds(int id, int position) const;
    // Sets one limit pair of one board; nothing when a position is out of range.
    void SetBound(int id, int position, int param, double lower, double upper);

    // One poll round: every unit in ascending id, units that came back registered again, new boards
    // looked for, every reading stored. The result has one entry per unit of UnitIds(), laid out by the
    // unit's board list as it stands after the poll.
    PollResult Poll();
    // Looks for new boards on every unit; reports boards that appeared in a slot that held one before,
    // and registers every unit with new boards again, so that its store record keeps matching its
    // board list.
    void SyncBoards();

    // False when the catalogue could not be loaded: the list is then empty.
    bool CatalogueLoaded() const { return catalogueLoaded_; }
    const std::filesystem::path& StationFolder() const { return stationFolder_; }

    // The files (in the station folder's data/). The writers return false when nothing was written.
    bool LoadBoards();
    void LoadNodeList();
    bool SaveNodeList();
    void LoadComments();
    bool SaveComments();
    void LoadChecked();
    bool SaveChecked();
    std::string ReadDbFolder() const;
    // False (nothing written) also for a path the file's code page cannot hold.
    bool WriteDbFolder(const std::string& folder);

    // Replaces the groups with those of a network map and sets maxId; false (the list unchanged, the
    // operator told which line is wrong) when the map cannot be used. The unit table, the store, the
    // comments and the polled boards are not touched: the caller builds a new node list afterwards.
    bool ImportMap(const std::filesystem::path& mapFile);
    // Removes the groups without units and tells the operator once when there were any.
    void DropEmptyGroups(std::vector<GroupParam>& collected);

    std::vector<GroupParam> groups;
    board_type::Catalogue boardTypes;
    std::unique_ptr<UnitTable> units;
    std::unique_ptr<DbStore> store;
    std::filesystem::path rootPath;  // the working folder: its rrd/ holds the databases
    CheckedBoards checkedBoards;
    int maxId = 0;
    bool treeChanged = false;

private:
    // A side file of the list and whether it was found damaged (then it is set aside before a write).
    struct ListFile {
        std::filesystem::path path;
        bool damaged = false;
    };

    void Build();
    void FixWorkingFolder();
    bool WriteListFile(ListFile& file, const std::string& content);
    void ReportDamage(ListFile& file, const FileDamage& damage);
    std::vector<int32_t> AllPositions(int id) const;
    // SyncBoards for the units `ids` (the unit table's), realigning their entries of `result` if given.
    void SyncBoards(const std::vector<int>& ids, PollResult* result);
    // Registers the unit with the store again, under its name (or "Unkn" when no group holds it).
    void RegisterAgain(int id);
    // Brings everything kept by board position in line with a board list that gained `added`: the
    // polled positions, the comments, and (when given) the unit's entry of the current poll.
    void Realign(int id, const BoardList& added, UnitReadings* entry);

    std::filesystem::path stationFolder_;
    Prompter& prompter_;
    SnmpSettings settings_;
    DiagLogger log_;
    bool catalogueLoaded_ = false;
    bool filesRead_ = false;  // the node list and side files were read (or replaced by an import)
    ListFile nodeListFile_;
    ListFile commentsFile_;
    ListFile checkedFile_;
    std::filesystem::path dbFolderFile_;
};

}  // namespace kestal
