#pragma once
// The database record of one unit: its folder "<rrd folder>/<unit folder name>", one round-robin
// database per board, the board limits and the board placement record.
//
// A record is built from the unit's current boards (the unit table's BoardList, in its order); it
// creates the databases that are missing, never touches one that exists, adds the former boards found
// in "boards.txt" whose databases are still there, and reads the limits. Outside the record a board is
// named by its slot (a former board by its slot and type, BoardKey); the order of the boards inside it
// (the current ones first, then the former) is the order of "boards.txt".
//
// The record never deletes a database. It writes "boards.txt" and its limit files (atomically) after
// every update, after every change of a limit and when the store lets it go (Release). RRDtool's error
// text is read and cleared after every library call and written to the record's diagnostic log. The
// record keeps its state to itself: the node list reads what it needs through the accessors and
// changes limits through SetBound and SetTypeBound.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/board_placement.h"
#include "catalogue/board_type.h"
#include "model/unit_boards.h"
#include "platform/diag_log.h"
#include "platform/prompter.h"
#include "store/board_db.h"
#include "store/board_export.h"
#include "store/board_graph.h"
#include "store/board_history.h"
#include "store/limits.h"
#include "store/database_templates.h"
#include "store/rrd_cache.h"
#include "store/remote_databases.h"
#include "model/write_failures.h"

namespace kestal {

// The folder name of a unit under the rrd folder: the unit's name, so that no name leads outside its
// own folder and no two names share one, with '/', '\\' and NUL written "\\2F", "\\5C", "\\00", and
// "", "." and ".." written with a '\\' before them. A name that would make a folder name longer than
// a folder's name can be (255 bytes of UTF-8: 127 Cyrillic letters) keeps its first 237 bytes at most,
// whole characters and escapes, followed by "\\~" and 16 hex digits of a hash of the whole name, the
// same in every run. Every other name is its own folder name.
std::string UnitFolderName(const std::string& name);

// The current boards of a unit's board record ("<storeFolder>/<unit folder>/boards.txt"): the entries
// it lists first, in ascending slot, ahead of its former boards (board_placement::CurrentBoardsOf),
// read as far as the record is sound (board_placement::CheckRecord). They are the boards the unit
// reported when the record was last written, which the station knows of the unit before it is asked.
// Reads that one file and reports nothing: the unit's record reports a damaged file when it reads it,
// before it writes it.
BoardList RecordedBoards(const std::filesystem::path& storeFolder, const std::string& unitName,
                         const board_type::Catalogue& catalogue);

// How a store and its records treat the units' files. ReadOnly: they are read as they are and nothing
// is made or written (no folder, database, board record or limit file, no copy of a damaged file,
// which is reported all the same): for commands that only show what is stored.
enum class StoreAccess { ReadWrite, ReadOnly };

class UnitDb {
public:
    // `catalogue` (the node list's) must outlive the record: former boards and default limits are
    // looked up in it.
    // With `remote`, the databases are the daemon's (RemoteDatabases); the board record and the limit files
    // stay in the unit folder. Without `createDatabases` the missing databases wait for CreateDatabases.
    // Former boards are found as ever. The unit folder is made when a file is first written in it.
    UnitDb(const BoardList& boards, const std::string& unitName, const std::filesystem::path& storeFolder,
           const board_type::Catalogue& catalogue, Prompter& prompter, RemoteDatabases* remote = nullptr,
           bool createDatabases = true, StoreAccess access = StoreAccess::ReadWrite);

    // Creates the database of every board whose file does not exist yet; as copies of `templates`, when
    // given, for a store of its own files (each board type prepared there).
    void CreateDatabases(const DatabaseTemplates* templates = nullptr);

    // Writes one update per current board that has an entry (by slot) in `readings`, with the current
    // time (or `now`, seconds since 1970 UTC), then writes the board record and the limit files. Former
    // boards are never updated.
    void Update(const UnitReadings& readings);
    void Update(const UnitReadings& readings, std::time_t now);
    // The same through a caching daemon when `cache` is given: a daemon that cannot be reached leaves
    // the update to this record, which then writes the file itself.
    void Update(const UnitReadings& readings, std::time_t now, RrdCache* cache);

    // Moves every file of the unit folder into "<storeFolder>/<unit folder name>" and removes the old
    // folder once it is empty. A file already at the target is kept aside under "<name>.old" first.
    // False when the new folder cannot be created (the record then stays where it was) or when some
    // file could not be moved (it stays in the old folder, which is then kept).
    bool MoveTo(const std::filesystem::path& storeFolder);

    // Writes the board record and the limit files: what the record leaves behind when it is let go.
    void Release();

    // What could not be written since the last call (databases, board record, limit files).
    WriteFailures TakeWriteFailures();

    // Writes the board placement record, "boards.txt"; none is made for a unit of which no board is
    // known (it has never answered): there is nothing to record.
    void SaveBoards();
    // Tells the operator about every new board in a slot that a board of the record already has.
    void CheckPlacement(const BoardList& newBoards);

    // The per-board limits, "<slot>.txt". A former board in the slot of a current board (another type put
    // in its place) shares the slot's file names: the current board owns "<slot>.txt", the former board's
    // limits are the defaults and live in memory only. LoadLimits reads them all again.
    void LoadLimits();
    // The limits of the current board in `slot`; empty when there is none.
    Limits LimitsOf(int slot) const { return LimitsOf(BoardKey{slot}); }
    // The limits of the board `board` names; empty when there is none.
    Limits LimitsOf(const BoardKey& board) const;
    // Replaces one pair of the current board in `slot` and writes the limit files at once. False
    // (nothing changed) when there is no such board or the parameter position is out of range.
    bool SetBound(int slot, int param, double lower, double upper);
    // Replaces pair `param` of every board of type `typeIndex`, current or former, that has that pair,
    // and writes the limit files at once when one changed.
    void SetTypeBound(int32_t typeIndex, int param, double lower, double upper);

    // The unit folder, "<rrd folder>/<unit folder name>" (its board record and limit files).
    const std::filesystem::path& Folder() const { return folder_; }
    // The former boards: recorded in "boards.txt", no longer current, with a database and a known type;
    // in the order of the record.
    BoardList FormerBoards() const;
    // The database of the board `key` names: the current board of its slot (of its type, when the key
    // names one), else a former board of that slot and type; null when there is none.
    const BoardDb* FindBoard(const BoardKey& key) const;

    // Every board's stored history, current boards first: what graphs and exports read, apart from the
    // record, on another thread.
    std::vector<HistoryBoard> HistoryBoards() const;

    // The graph of parameter `param` of the board `board` over [start, end] (seconds since
    // 1970 UTC), drawn into `picture`, by default the store's "<rrd folder>/1.png", which every graph
    // replaces; the result also carries the picture's bytes and its plot area (GraphPicture).
    // RRDtool's error, or the picture file's, is logged and told to the operator ("Message"); the file
    // then keeps what it held. Nothing is drawn for an unknown board or a parameter position out of range.
    GraphPicture Graph(int64_t start, int64_t end, const BoardKey& board, int param,
                       const std::filesystem::path& picture = {});
    // The same with the options (GraphOptions): titles, limit lines, the comparison, several
    // parameters, colours, SVG.
    GraphPicture Graph(int64_t start, int64_t end, const BoardKey& board, const GraphOptions& options,
                       const std::filesystem::path& picture = {});
    // The same drawn into memory only: the result has the picture's bytes and no path.
    GraphPicture GraphInMemory(int64_t start, int64_t end, const BoardKey& board, const GraphOptions& options);
    // The values behind a graph of `params` over [start, end] (GraphValues); none for an unknown board
    // or parameter, or when RRDtool refuses (logged: the graph itself tells the operator).
    GraphValues Values(int64_t start, int64_t end, const BoardKey& board, const std::vector<int>& params);

    // Writes the CSV history of every parameter of the board `board` over [start, end] to
    // `file`, values in the user's locale. The file is replaced whole, and only when all went well: a
    // refusal of RRDtool (logged and told to the operator, "Message") or a file that cannot be written
    // leaves no new file behind.
    ExportOutcome Export(int64_t start, int64_t end, const BoardKey& board, const std::filesystem::path& file);

private:
    // The position in `boards_` of the board `key` names (as FindBoard finds it); -1 when there is none.
    int PositionOf(const BoardKey& key) const;
    HistoryBoard HistoryAt(size_t position) const;

    // Whether the database of a board in `slot` is there (a former board's).
    bool HasDatabase(int slot) const;
    std::vector<board_placement::RecordedBoard> ReadBoardsRecord();
    // Finds the former boards and puts them after the current ones, in place of those found before.
    void LoadFormerBoards();
    void SaveLimits();

    void WriteFailed(const std::filesystem::path& path, const std::string& why);
    // KeptFile::Rewrite, with a failure logged and counted.
    void Rewrite(KeptFile& file, const std::filesystem::path& path, const std::string& content);
    // Tells the operator why a graph or an export failed (the error is already in the log).
    void TellOperator(const std::string& error);
    GraphPicture Draw(int64_t start, int64_t end, const BoardKey& key, const GraphOptions& options,
                      const std::filesystem::path& picture);
    std::filesystem::path LimitFilePath(const BoardDb& board) const;
    // True for the first board of its slot in `boards_`: the one whose limits "<slot>.txt" holds.
    bool OwnsLimitFile(size_t position) const;

    std::vector<BoardDb> boards_;  // the current boards, then the former ones
    size_t currentCount_ = 0;  // the positions of boards_ before the former boards
    std::vector<Limits> limits_;  // per position of boards_
    std::string name_;
    std::filesystem::path folder_;
    std::filesystem::path rrdFolder_;
    RemoteDatabases* remote_;  // null: the databases are files of the unit folder
    StoreAccess access_;
    std::filesystem::path dbFolder_;  // where the databases are: the unit folder, or the daemon's name of it
    DiagLogger log_;
    const board_type::Catalogue* catalogue_;
    Prompter* prompter_;
    WriteFailures failures_;
    KeptFile boardsRecord_;  // "boards.txt" of the unit folder as last saved
};

}  // namespace kestal
