#pragma once
// The database store: one UnitDb record per unit, keyed by unit id, under "<working folder>/rrd", the
// limits of every board type ("<rrd folder>/<type index>.txt"), and for a station that writes, its own
// database of poll figures (StationDb), which keeps out of the unit folders' names.
//
// The node list owns the store. It builds it from the units' board lists, names and ids (all in
// ascending id, paired by position), registers units again when their boards change, removes units and
// hands each unit's readings of a poll to that unit's record, found by id (Find). The store never
// deletes a database file; a removed unit leaves its folder behind.
//
// When the store is destroyed it writes the per-type limit files and lets every record go (each writes
// its board record and limit files). Messages for the operator go through the Prompter.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/diag_log.h"
#include "platform/prompter.h"
#include "store/limits.h"
#include "store/rrd_cache.h"
#include "store/station_db.h"
#include "store/unit_db.h"

namespace kestal {

class DbStore {
public:
    // A store without a folder: no records, no files read or written (the catalogue could not be loaded).
    DbStore(const board_type::Catalogue& catalogue, Prompter& prompter);

    // Creates "<workingFolder>/rrd", reads the per-type limits and builds one record per position i of
    // the lists, stored under ids[i]. `catalogue` (the node list's) must outlive the store. A ReadOnly
    // store (StoreAccess) makes no folder and writes, moves or deletes no file: its records only read.
    DbStore(const std::vector<BoardList>& boardLists, const std::filesystem::path& workingFolder,
            const std::vector<std::string>& names, const std::vector<int>& ids,
            const board_type::Catalogue& catalogue, Prompter& prompter,
            StoreAccess access = StoreAccess::ReadWrite);

    ~DbStore();
    DbStore(const DbStore&) = delete;
    DbStore& operator=(const DbStore&) = delete;

    // Takes a unit whose record is built (its folder, missing databases, former boards and limits read)
    // the first time it is needed: opening a large station then reads no unit's files but those asked
    // for. Replaces a record of that id that was not built yet.
    void TakeUnit(const BoardList& boards, int id, const std::string& name);

    // (Re)registers a unit: the record of that id, if any, writes its files and goes; a new record is
    // built (folder, missing databases, former boards, limits) and writes its files.
    void AddUnit(const BoardList& boards, int id, const std::string& name);
    // AddUnit for several units at once, their missing databases created on up to `threads` threads
    // (one with a caching daemon): what the first poll of a big station does.
    struct NewUnit {
        BoardList boards;
        int id;
        std::string name;
    };
    void AddUnits(const std::vector<NewUnit>& units, int threads);

    // Lets the unit's record go; its files stay.
    void RemoveUnit(int id);

    // One update per current board of `record`, stamped `now` (seconds since 1970); through the caching
    // daemon when one is set.
    void Update(UnitDb& record, const UnitReadings& readings, std::time_t now);

    // The updates of one poll: each unit's readings to its record. Records share no file, so without a
    // caching daemon they are written on up to `threads` threads at once (one connection to the
    // daemon serves a single thread).
    struct UnitUpdate {
        UnitDb* record;
        const UnitReadings* readings;
    };
    void UpdateAll(const std::vector<UnitUpdate>& updates, std::time_t now, int threads);

    // Sends every later update through the RRD caching daemon at `address` ("unix:/path", "/path" or
    // "host:port"); an empty address: the store writes the files itself.
    void UseCache(const std::string& address);
    // Keeps every database with the caching daemon at `address` (RemoteDatabases): created, updated and
    // read through it, named `root` / "<unit folder>/<slot>.rrd"; what it does not take waits in
    // `spoolFile`. Records built before keep their files. Returns a sentence for the operator when the
    // spool a former run left was damaged. A ReadOnly store reads no spool: it sends the daemon nothing
    // to keep.
    std::string UseRemote(const std::string& address, const std::filesystem::path& root,
                          const std::filesystem::path& spoolFile);
    // The daemon that keeps the databases; "" when they are the station's own files.
    std::string RemoteAddress() const;
    // Keeps the station's own database of poll figures (StationDb) from now on: in the rrd folder, or
    // with the remote daemon (UseRemote, called before) as RemoteStationDbName(stationName). Called
    // once the units are taken: for a unit named as an earlier version named that database, the
    // earlier file leaves the name to the unit's folder. Nothing for a store without a folder.
    void KeepStationDb(const std::string& stationName);
    // That database; null until KeepStationDb.
    StationDb* Station() { return station_.get(); }
    const StationDb* Station() const { return station_.get(); }
    // Writes the type limits and every record's board record and limit files now, as the store does
    // when it goes; what could not be written is kept for TakeWriteFailures.
    void Save();
    // The caching daemon's address; "" when the store writes the files itself.
    std::string CacheAddress() const;
    // Brackets the updates of one poll. EndUpdates reports, once per poll in the log, a daemon that
    // could not be reached (the poll's databases were then written directly, nothing is lost); true
    // when it could not.
    void BeginUpdates();
    bool EndUpdates();
    // Makes `file` hold every update given so far: the daemon, if any, writes its pending updates of
    // the file. Graphs and exports call it before they read a database. False when the daemon could not
    // be reached or refused (the file then holds what was written directly).
    bool FlushForRead(const std::filesystem::path& file);

    // What the store and its records could not write since the last call.
    WriteFailures TakeWriteFailures();

    // Moves every unit folder to "<workingFolder>/rrd". Nothing happens when that is the current rrd
    // folder. The per-type limit files and the last graph picture stay in the old rrd folder. False when
    // some file could not be moved; the operator is told which unit folder keeps it.
    bool SetFolder(const std::filesystem::path& workingFolder);

    // Deletes the limit files of the store's folder and of its unit folders (DeleteLimitFiles), then
    // reads every unit's and every type's limits again: the defaults, where no file could be deleted.
    // The board placement records, deleted with them, are written again at once from the records.
    // Returns the files that could not be deleted; nothing is done when the folder does not exist.
    std::vector<std::filesystem::path> ResetLimits();

    // The record of a unit, or null.
    UnitDb* Find(int id);
    const UnitDb* Find(int id) const;

    // The per-type limits.
    void LoadTypeLimits();
    void SaveTypeLimits();
    Limits TypeLimitsOf(int32_t index) const;
    // Sets pair `param` of the type and of every board of that type of every unit, where the pair
    // exists, and writes the changed limit files at once.
    void SetTypeLimit(int32_t index, int param, double lower, double upper);

    // The folder of the databases, "<working folder>/rrd"; empty for a store without a folder.
    const std::filesystem::path& RrdFolder() const { return rrdFolder_; }

private:
    void PlaceRecord(const BoardList& boards, int id, const std::string& name, bool createDatabases = true);
    // A unit of that name is about to get its folder: the station's database leaves a name the folder
    // needs (StationDb::LeaveFormerName).
    void ClearFolderName(const std::string& name);
    // Builds the record of a unit taken but not built yet.
    void BuildPending(int id) const;
    // Builds every record not built yet: for the operations on every unit's files.
    void BuildAll();

    // A unit whose record is not built yet: its boards and name.
    struct PendingRecord {
        BoardList boards;
        std::string name;
    };
    std::filesystem::path TypeLimitFilePath(int32_t index) const;
    void SaveTypeLimitFile(int32_t index);

    std::unordered_map<int32_t, Limits> typeLimits_;
    // Built on first use, also by the const Find: the records are the store's cache of the units' files.
    mutable std::map<int, UnitDb> records_;  // by unit id
    mutable std::map<int, PendingRecord> pending_;
    std::filesystem::path rrdFolder_;
    StoreAccess access_ = StoreAccess::ReadWrite;
    const board_type::Catalogue* catalogue_;
    Prompter* prompter_;
    std::unique_ptr<RrdCache> cache_;
    std::unique_ptr<RemoteDatabases> remote_;
    std::unique_ptr<StationDb> station_;  // goes before the daemon connections it writes through
    DiagLogger log_;
    WriteFailures failures_;
};

}  // namespace kestal
