/*
 * Keeps one unit's databases, limit files and board record, and serves graphs, values and exports
 * from them. All boards share one vector: the current ones first, currentCount_ of them, then
 * former boards that the record names and whose databases are still there; limits_ runs parallel
 * to it by position. A poll enters through Update, which stores the readings and then saves the
 * record and the limits. Readers go through PositionOf, which turns a BoardKey into a position,
 * and HistoryAt, which describes that board to the graph code. Writes that fail do not stop the
 * work but are collected until TakeWriteFailures fetches them.
 */
#include "store/unit_db.h"

#include <rrd.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cmath>
#include <locale>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/atomic_file.h"
#include "store/database_templates.h"
#include "store/file_keeping.h"
#include "store/rrd_create.h"
#include "store/rrd_error.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

// Appends `value` in fixed notation with `decimals` decimals and a dot, whatever the locale.
void AppendFixed(std::string& text, double value, int decimals) {
    char buffer[400];  // the largest double has 309 integral digits
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                   decimals);
    if (ec == std::errc{}) text.append(buffer, end);
}

bool IsQualityName(const std::string& name) { return name.size() >= 2 && name.compare(0, 2, "sq") == 0; }

// "<now>:<v1>:<v2>...": one value per parameter of the type, "U" where the readings end.
std::string UpdateText(std::time_t now, const board_type::BoardType& type,
                       const std::vector<double>& readings) {
    std::string text = std::to_string(static_cast<long long>(now));
    for (size_t i = 0; i < type.params.size(); ++i) {
        // Missing readings become "U", so the text has one field per parameter whatever the length
        // of `readings`: at time 1000, three gauge parameters and the single reading 5 give
        // "1000:5.000000:U:U". Readings beyond the parameters are ignored.
        if (i >= readings.size()) {
            text += ":U";
            continue;
        }
        const board_type::BoardParam& param = type.params[i];
        double value = readings[i];
        // A quality of 127 is kept, 128 is stored as -1.
        if (IsQualityName(param.name) && value > 127) value = -1;
        text += ':';
        if (param.source_type == "DDERIVE") {
            // Truncated to an integer; a reading that is not a finite number has no integer value.
            if (std::isfinite(value))
                AppendFixed(text, std::trunc(value) + 0.0, 0);  // + 0.0 turns -0 into 0
            else
                text += 'U';
        } else {
            AppendFixed(text, value, 6);
        }
    }
    return text;
}

// "<name>.old", or "<name>.old.N" when that exists too.
fs::path FreeOldName(const fs::path& path) {
    std::error_code ec;
    fs::path target = path;
    target += ".old";
    for (int n = 1; fs::exists(target, ec) && n < 1000; ++n) {
        target = path;
        target += ".old." + std::to_string(n);
    }
    return target;
}

// Moves one file, also across file systems (copy, then remove the original).
bool MoveFile(const fs::path& from, const fs::path& to) {
    // `to` has to be free: a rename replaces an existing file on POSIX systems, so MoveTo first
    // moves such a file out of the way.
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    // Copying helps only when the two paths lie on different file systems; after another error the
    // original is left alone.
    if (ec != std::errc::cross_device_link) return false;
    if (!fs::copy_file(from, to, fs::copy_options::none, ec)) {
        // Removes what a broken copy may have left, so that the original remains the only one.
        fs::remove(to, ec);
        return false;
    }
    fs::remove(from, ec);
    // False here means that the copy is complete but the original could not be deleted.
    return !ec;
}

// Compares whole path components, so "/rrd/unit10" is not inside "/rrd/unit1", while a folder
// counts as inside itself. Purely textual: the caller brings both paths to the same form first.
bool IsInside(const fs::path& inner, const fs::path& outer) {
    auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return o == outer.end();
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The longest name a folder can have, in bytes (the file systems' NAME_MAX).
constexpr size_t kFolderNameMax = 255;

// FNV-1a, 64 bits: the same name gives the same number on every machine and in every run.
uint64_t NameHash(std::string_view name) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : name) {
        // The cast keeps bytes above 0x7F from being sign-extended where char is signed, which
        // would give another hash there.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// The folder of a name whose escaped form `safe` is too long for a folder: as much of `safe` as fits,
// cut between two characters and never inside an escape, then "\~" and the name's hash in 16 hex
// digits. No other rule writes "\~", so only two long names with the same beginning and the same hash
// could share a folder.
std::string ShortFolderName(const std::string& name, const std::string& safe) {
    // The tail takes 18 bytes, so the cut starts at 255 - 18 = 237. The caller passes only a
    // `safe` of more than 255 bytes, hence safe[cut] exists.
    constexpr size_t kTailSize = 2 + 16;
    size_t cut = kFolderNameMax - kTailSize;
    while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;  // inside a character
    // An escape has three bytes, as "\2F". A backslash one byte before the cut leaves it alone at
    // the end, one two bytes before leaves "\2"; both move the cut to in front of the backslash.
    // Three bytes before, the escape is whole.
    if (cut >= 1 && safe[cut - 1] == '\\') cut -= 1;
    else if (cut >= 2 && safe[cut - 2] == '\\') cut -= 2;
    std::string folder = safe.substr(0, cut) + "\\~";
    const uint64_t hash = NameHash(name);
    // Going from bit 60 down to 0 writes leading zeros as well, so the tail has a fixed length and
    // the name stays within 255 bytes.
    for (int shift = 60; shift >= 0; shift -= 4) folder += kHexDigits[(hash >> shift) & 0xF];
    return folder;
}

}  // namespace

// "a/b" becomes "a\2Fb", while a unit really named "a\2Fb" becomes "a\5C2Fb". The existing folders
// are found through this mapping, so a change to it would detach units from their data.
std::string UnitFolderName(const std::string& name) {
    // A backslash starts every escape: no name that is kept as it is holds one, so no two names share
    // a folder.
    if (name.empty() || name == "." || name == "..") return "\\" + name;
    std::string safe;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0') {
            safe += '\\';
            safe += kHexDigits[static_cast<unsigned char>(c) >> 4];
            safe += kHexDigits[static_cast<unsigned char>(c) & 0xF];
        } else {
            safe += c;
        }
    }
    // Measured after escaping, since each escaped character grows to three bytes: 100 slashes
    // already need 300.
    if (safe.size() <= kFolderNameMax) return safe;
    return ShortFolderName(name, safe);
}

// Works without a UnitDb and, unlike ReadBoardsRecord, tells nobody about a damaged record.
BoardList RecordedBoards(const fs::path& storeFolder, const std::string& unitName,
                         const board_type::Catalogue& catalogue) {
    const fs::path folder = storeFolder / UnitFolderName(unitName);
    board_placement::RecordFile record = board_placement::ReadRecordFile(folder / board_placement::kRecordFileName);
    board_placement::CheckRecord(record, catalogue);
    BoardList boards;
    // The type pointer is passed on unchecked; the UnitDb constructor leaves out entries whose
    // type is null.
    for (const auto& [slot, index] : board_placement::CurrentBoardsOf(record.boards))
        boards.push_back({slot, board_type::FindBoardTypeByIndex(catalogue, index)});
    return boards;
}

UnitDb::UnitDb(const BoardList& boards, const std::string& unitName, const fs::path& storeFolder,
               const board_type::Catalogue& catalogue, Prompter& prompter, RemoteDatabases* remote, bool createDatabases,
               StoreAccess access)
    : name_(unitName), folder_(storeFolder / UnitFolderName(unitName)), rrdFolder_(storeFolder), remote_(remote),
      access_(access), dbFolder_(remote ? remote->UnitFolder(UnitFolderName(unitName)) : folder_),
      catalogue_(&catalogue), prompter_(&prompter) {
    for (const auto& [slot, type] : boards) {
        if (type) boards_.emplace_back(slot, *type, dbFolder_);
    }
    // The order from here on matters. CreateDatabases goes through all of boards_, so it runs
    // while only current boards are in it; LoadFormerBoards appends behind currentCount_;
    // LoadLimits comes last because it makes one entry for each board present.
    currentCount_ = boards_.size();
    if (createDatabases) CreateDatabases();
    LoadFormerBoards();
    LoadLimits();
}

void UnitDb::WriteFailed(const fs::path& path, const std::string& why) {
    failures_.Add(path.string() + (why.empty() ? std::string() : ": " + why));
}

void UnitDb::Rewrite(KeptFile& file, const fs::path& path, const std::string& content) {
    if (file.Rewrite(path, content)) return;
    DIAG_LOG(log_, warning) << "Cannot write " << path.string();
    WriteFailed(path, "cannot write the file");
}

// The exchange leaves an empty collection behind, so each failure is handed over once.
WriteFailures UnitDb::TakeWriteFailures() { return std::exchange(failures_, WriteFailures{}); }

void UnitDb::CreateDatabases(const DatabaseTemplates* templates) {
    if (access_ == StoreAccess::ReadOnly) return;
    for (const BoardDb& board : boards_) {
        const std::vector<std::string> definitions = DatabaseDefinitions(*board.type);
        // RRDtool's own default start: ten seconds ago, so that an update right away is accepted.
        const std::time_t start = std::time(nullptr) - 10;
        // The existence test further down looks at the local disk and says nothing about the
        // daemon's databases, so the remote case is settled before it.
        if (remote_) {
            std::string refusal;
            if (!remote_->Create(board.path, start, kDatabaseStep, definitions, &refusal)) WriteFailed(board.path, refusal);
            continue;
        }
        std::error_code ec;
        // A database that is there is left untouched, and its history with it.
        if (fs::exists(board.path, ec)) continue;
        fs::create_directories(folder_, ec);
        if (ec) DIAG_LOG(log_, warning) << "Cannot create " << folder_.string() << ": " << ec.message();
        if (templates) {
            std::string why;
            // A template that cannot be copied is noted as a failure; the board is not created
            // from its definitions instead.
            if (!templates->Copy(*board.type, board.path, &why)) WriteFailed(board.path, why);
            continue;
        }
        if (std::string error = CreateDatabaseFile(board.path, kDatabaseStep, start, definitions, log_); !error.empty())
            WriteFailed(board.path, error);
    }
}

void UnitDb::Update(const UnitReadings& readings) { Update(readings, std::time(nullptr)); }

void UnitDb::Update(const UnitReadings& readings, std::time_t now) { Update(readings, now, nullptr); }

// Each current board's text takes one of three ways: to the remote daemon, to the caching daemon,
// or straight into the file. A failure is noted and the loop goes on, so one board's trouble does
// not cost the others their values.
void UnitDb::Update(const UnitReadings& readings, std::time_t now, RrdCache* cache) {
    if (access_ == StoreAccess::ReadOnly) return;
    // Former boards lie behind currentCount_ and get no new values.
    for (size_t f = 0; f < currentCount_; ++f) {
        const BoardDb& board = boards_[f];
        const auto read = readings.find(board.slot);
        // A slot missing from the readings gets no update at all, whereas an empty list of
        // readings would store "U" for each parameter.
        if (read == readings.end()) continue;
        std::string text = UpdateText(now, *board.type, read->second);
        if (remote_) {
            std::string refusal;
            if (remote_->Update(board.path, text, &refusal) != RemoteDatabases::Outcome::Refused) continue;
            DIAG_LOG(log_, warning) << refusal;
            WriteFailed(board.path, refusal);
            continue;
        }
        if (cache) {
            std::string refusal;
            const RrdCache::Outcome outcome = cache->Update(board.path, text, &refusal);
            // Done and Refused both settle the matter; any other outcome falls through to the
            // direct write below.
            if (outcome == RrdCache::Outcome::Done) continue;
            if (outcome == RrdCache::Outcome::Refused) {
                DIAG_LOG(log_, warning) << refusal;
                WriteFailed(board.path, refusal);
                continue;
            }
        }
        const char* argv[] = {text.c_str()};
        // Without a template (the null argument) RRDtool assigns the values to the data sources in
        // the order the database defines them, so the order of type.params has to match that of
        // the definitions.
        const int status = rrd_update_r(board.path.c_str(), nullptr, 1, argv);
        const std::string error = TakeRrdError(log_);
        if (status != 0) WriteFailed(board.path, error);
    }
    // Saved with every poll, so the record and the limits are on disk even if Release is never
    // reached.
    SaveBoards();
    SaveLimits();
}

// The object switches to the new folder before any file is moved and stays with it even when the
// result is false. Only when the new folder cannot be created does everything remain as it was.
bool UnitDb::MoveTo(const fs::path& storeFolder) {
    const fs::path newFolder = storeFolder / UnitFolderName(name_);
    std::error_code ec;
    fs::create_directories(newFolder, ec);
    if (ec) {
        DIAG_LOG(log_, warning) << "Cannot create " << newFolder.string() << ": " << ec.message();
        return false;
    }
    const fs::path oldFolder = folder_;
    folder_ = newFolder;
    rrdFolder_ = storeFolder;
    for (BoardDb& board : boards_) board.Repath(folder_);

    // Without the second test, a move onto the same folder, perhaps reached through a link, would
    // find every file in its own way and rename it to ".old".
    if (!fs::exists(oldFolder, ec) || fs::equivalent(oldFolder, folder_, ec)) return true;

    // Collect first, then move: the new folder may lie inside the old one.
    fs::path newCanonical = fs::weakly_canonical(folder_, ec);
    if (ec) newCanonical = folder_.lexically_normal();
    ec.clear();
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    for (auto it = fs::recursive_directory_iterator(oldFolder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path entry = it->path();
        std::error_code entryEc;
        // Skips the new folder when it lies inside the old one, as when "/rrd/U1" moves to
        // "/rrd/U1/U1"; what is already in place there must not be moved again. Canonical forms
        // make the comparison hold across links.
        if (IsInside(fs::weakly_canonical(entry, entryEc), newCanonical)) {
            if (it->is_directory(entryEc)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory(entryEc))
            folders.push_back(entry);
        else
            files.push_back(entry);
    }
    // A scan that breaks off still has its findings moved, but the result is then false.
    bool allMoved = !ec;
    if (ec) DIAG_LOG(log_, warning) << "Cannot read " << oldFolder.string() << ": " << ec.message();

    for (const fs::path& file : files) {
        // Only the file name is kept, so subfolders are flattened: "sub/3.rrd" lands beside
        // "3.rrd". If both exist, the one moved second pushes the first aside to "3.rrd.old".
        const fs::path target = folder_ / file.filename();
        std::error_code targetEc;
        if (fs::exists(target, targetEc)) {
            const fs::path keptAs = FreeOldName(target);
            fs::rename(target, keptAs, targetEc);
            // With the target still occupied, the file stays in the old folder rather than
            // overwrite another.
            if (targetEc) {
                DIAG_LOG(log_, warning) << "Cannot move " << file.string() << ": "
                                        << target.string() << " is in the way";
                allMoved = false;
                continue;
            }
            DIAG_LOG(log_, warning) << "Moving " << file.string() << ": the file that was at "
                                    << target.string() << " is kept as " << keptAs.string();
        }
        if (!MoveFile(file, target)) {
            DIAG_LOG(log_, warning) << "Cannot move " << file.string() << " to " << target.string();
            allMoved = false;
        }
    }
    // Only empty folders go: whatever could not be moved stays where it was.
    std::sort(folders.begin(), folders.end(),
              [](const fs::path& a, const fs::path& b) { return a.string().size() > b.string().size(); });
    // A subfolder's path is longer than its parent's, so sorting by falling length deals with the
    // inner ones first and the old folder comes last. fs::remove fails on a folder that still has
    // content, and that failure does not affect the result.
    folders.push_back(oldFolder);
    for (const fs::path& f : folders) fs::remove(f, ec);
    return allMoved;
}

void UnitDb::Release() {
    SaveBoards();
    SaveLimits();
}

void UnitDb::SaveBoards() {
    if (access_ == StoreAccess::ReadOnly) return;
    const fs::path path = folder_ / board_placement::kRecordFileName;
    std::error_code ec;
    // A unit without boards gets no new record, but an existing one is rewritten so that it does
    // not keep naming boards. symlink_status makes a dangling link count as existing.
    if (boards_.empty() && !fs::exists(fs::symlink_status(path, ec))) return;
    std::vector<board_placement::RecordedBoard> boards;
    // Former boards are written too; otherwise the next start could not find them again.
    for (const BoardDb& board : boards_) boards.emplace_back(board.slot, board.type->index);
    Rewrite(boardsRecord_, path, board_placement::FormatRecord(boards));
}

bool UnitDb::HasDatabase(int slot) const {
    const fs::path database = dbFolder_ / (std::to_string(slot) + ".rrd");
    // A daemon that cannot be asked keeps the former board: its database may well be there.
    if (remote_) return remote_->Exists(database) != RemoteDatabases::Answer::No;
    std::error_code ec;
    return fs::exists(database, ec);
}

// Damage is reported but does not end the load: the boards left in the record are returned all the
// same.
std::vector<board_placement::RecordedBoard> UnitDb::ReadBoardsRecord() {
    const fs::path path = folder_ / board_placement::kRecordFileName;
    board_placement::RecordFile record = board_placement::ReadRecordFile(path);
    board_placement::CheckRecord(record, *catalogue_);
    if (record.badLine) {
        DamagedLine damage;
        damage.line = record.badLine;
        // When the reader named nothing specific, the texts DamagedLine starts with stand.
        if (!record.badWhat.empty()) {
            damage.what = record.badWhat;
            damage.logged = record.badLogged;
        }
        ReportDamagedFile(path, damage, log_, *prompter_, access_ == StoreAccess::ReadWrite);
    }
    return record.boards;
}

void UnitDb::LoadFormerBoards() {
    // Drops the former boards of an earlier call, so that a repeated call does not list them
    // twice. Positions behind currentCount_ may change here, so limits_ has to be loaded again
    // afterwards, as the constructor does.
    boards_.erase(boards_.begin() + static_cast<std::ptrdiff_t>(currentCount_), boards_.end());
    std::vector<board_placement::RecordedBoard> current;
    for (const BoardDb& board : boards_) current.emplace_back(board.slot, board.type->index);
    for (const auto& [slot, index] : board_placement::FormerBoards(ReadBoardsRecord(), current)) {
        // A former board without a database is left out of boards_ and so disappears from the
        // record at the next SaveBoards.
        if (!HasDatabase(slot)) continue;
        const board_type::BoardType* type = board_type::FindBoardTypeByIndex(*catalogue_, index);
        if (!type) continue;
        boards_.emplace_back(slot, *type, dbFolder_);
    }
}

BoardList UnitDb::FormerBoards() const {
    BoardList former;
    for (size_t i = currentCount_; i < boards_.size(); ++i) former.push_back({boards_[i].slot, boards_[i].type});
    return former;
}

// Only warns, once per new board whose slot is taken by a current or former one; nothing is
// changed or refused.
void UnitDb::CheckPlacement(const BoardList& newBoards) {
    for (const auto& [slot, type] : newBoards) {
        // The init-capture is needed because C++17 lambdas cannot capture a structured binding by
        // its plain name.
        const bool taken = std::any_of(boards_.begin(), boards_.end(),
                                       [slot = slot](const BoardDb& b) { return b.slot == slot; });
        if (taken) prompter_->Show(board_placement::MovedBoardMessage(slot), kCaptionMessage);
    }
}

// Uses folder_ and not dbFolder_: the limits stay in the station's own folder even when the
// databases are remote.
fs::path UnitDb::LimitFilePath(const BoardDb& board) const {
    return folder_ / (std::to_string(board.slot) + ".txt");
}

// The limit file is named after the slot alone, so two boards of one slot would share it; the
// first in boards_ owns it. With a current board of slot 3 at position 0 and a former one at
// position 2, the file belongs to position 0.
bool UnitDb::OwnsLimitFile(size_t position) const {
    const int slot = boards_[position].slot;
    return std::none_of(boards_.begin(), boards_.begin() + static_cast<std::ptrdiff_t>(position),
                        [slot](const BoardDb& b) { return b.slot == slot; });
}

void UnitDb::LoadLimits() {
    limits_.clear();
    for (size_t i = 0; i < boards_.size(); ++i) {
        const BoardDb& board = boards_[i];
        if (!OwnsLimitFile(i)) {
            // Pushed even without a file of its own, since limits_[i] must belong to boards_[i]
            // for every i.
            limits_.push_back(DefaultLimits(*catalogue_, board.type->index));
            continue;
        }
        const fs::path path = LimitFilePath(board);
        LimitFile file = ReadLimitFile(path, board.type->index, *catalogue_);
        if (file.damage) ReportDamagedFile(path, *file.damage, log_, *prompter_, access_ == StoreAccess::ReadWrite);
        limits_.push_back(std::move(file.limits));
    }
}

void UnitDb::SaveLimits() {
    if (access_ == StoreAccess::ReadOnly) return;
    for (size_t i = 0; i < limits_.size() && i < boards_.size(); ++i) {
        // Without this a former board's limits would overwrite those of the current board in the
        // same slot.
        if (!OwnsLimitFile(i)) continue;
        BoardDb& board = boards_[i];
        Rewrite(board.limitFile, LimitFilePath(board), FormatLimitFile(board.type->index, limits_[i]));
    }
}

void UnitDb::TellOperator(const std::string& error) { prompter_->Show(error, kCaptionMessage); }

// A key without a type means the current board of its slot; one with a type index picks the first
// board of that slot and type. With type 7 now in slot 3 and type 5 there before, {3} finds the
// former's successor and {3, 5} the former board. Returns -1 when nothing fits, which each caller
// tests before indexing.
int UnitDb::PositionOf(const BoardKey& key) const {
    for (size_t i = 0; i < boards_.size(); ++i) {
        const BoardDb& board = boards_[i];
        if (board.slot != key.slot) continue;
        const bool current = i < currentCount_;
        if (key.Current() ? current : board.type->index == key.typeIndex) return static_cast<int>(i);
    }
    return -1;
}

const BoardDb* UnitDb::FindBoard(const BoardKey& key) const {
    const int position = PositionOf(key);
    return position < 0 ? nullptr : &boards_[static_cast<size_t>(position)];
}

HistoryBoard UnitDb::HistoryAt(size_t position) const {
    const BoardDb& db = boards_[position];
    const bool current = position < currentCount_;
    // The type index -1 marks a current board, so that the key leads back to it through
    // PositionOf. An empty address stands for databases read as local files.
    return HistoryBoard{BoardKey{db.slot, current ? -1 : db.type->index}, db.type, db.path, limits_[position],
                        remote_ ? remote_->Address() : std::string()};
}

std::vector<HistoryBoard> UnitDb::HistoryBoards() const {
    std::vector<HistoryBoard> boards;
    for (size_t i = 0; i < boards_.size(); ++i) boards.push_back(HistoryAt(i));
    return boards;
}

GraphPicture UnitDb::Graph(int64_t start, int64_t end, const BoardKey& key, int param, const fs::path& picture) {
    return Graph(start, end, key, PlainGraph(param), picture);
}

GraphPicture UnitDb::Graph(int64_t start, int64_t end, const BoardKey& key, const GraphOptions& options,
                           const fs::path& picture) {
    // An empty path selects the one default picture in the rrd folder, which the next such graph
    // of any unit in that folder uses as well.
    return Draw(start, end, key, options, picture.empty() ? rrdFolder_ / kGraphPictureName : picture);
}

GraphPicture UnitDb::GraphInMemory(int64_t start, int64_t end, const BoardKey& key, const GraphOptions& options) {
    // Calls Draw directly with an empty path, since Graph would replace it with the default
    // picture.
    return Draw(start, end, key, options, {});
}

GraphPicture UnitDb::Draw(int64_t start, int64_t end, const BoardKey& key, const GraphOptions& options,
                          const fs::path& picture) {
    const int board = PositionOf(key);
    if (board < 0) {
        // An unknown board gives a result with nothing but the path set, and the operator sees no
        // message.
        GraphPicture none;
        none.path = picture;
        return none;
    }
    std::string error;
    GraphPicture result = DrawBoardGraph(HistoryAt(static_cast<size_t>(board)), options, start, end, picture, log_, error);
    if (!error.empty()) TellOperator(error);
    return result;
}

GraphValues UnitDb::Values(int64_t start, int64_t end, const BoardKey& key, const std::vector<int>& params) {
    const int board = PositionOf(key);
    if (board < 0) return {};
    std::string error;
    // The error text goes no further here, whereas Draw and Export show theirs to the operator.
    return ReadBoardValues(HistoryAt(static_cast<size_t>(board)), params, start, end, log_, error);
}

ExportOutcome UnitDb::Export(int64_t start, int64_t end, const BoardKey& key, const fs::path& file) {
    const int board = PositionOf(key);
    if (board < 0) return {};
    std::string error;
    const ExportOutcome outcome = ExportBoard(HistoryAt(static_cast<size_t>(board)), start, end, file, log_, error);
    if (!error.empty()) TellOperator(error);
    return outcome;
}

Limits UnitDb::LimitsOf(const BoardKey& key) const {
    const int board = PositionOf(key);
    return board < 0 ? Limits{} : limits_[static_cast<size_t>(board)];
}

bool UnitDb::SetBound(int slot, int param, double lower, double upper) {
    // A key of the slot alone reaches only the current board; a former board of the same slot
    // keeps its limits.
    const int board = PositionOf(BoardKey{slot});
    if (board < 0) return false;
    Limits& pairs = limits_[static_cast<size_t>(board)];
    if (param < 0 || static_cast<size_t>(param) >= pairs.size()) return false;
    pairs[static_cast<size_t>(param)] = {lower, upper};
    // Writes at once, not at the next poll. In a read-only store SaveLimits does nothing, so the
    // new bound lives in memory only.
    SaveLimits();
    return true;
}

void UnitDb::SetTypeBound(int32_t typeIndex, int param, double lower, double upper) {
    if (param < 0) return;
    const size_t k = static_cast<size_t>(param);
    bool changed = false;
    for (size_t i = 0; i < boards_.size(); ++i) {
        // Former boards of the type are changed as well. One that does not own its limit file has
        // the new bound only until the limits are loaded again, because SaveLimits passes it over.
        if (boards_[i].type->index != typeIndex || k >= limits_[i].size()) continue;
        limits_[i][k] = {lower, upper};
        changed = true;
    }
    // One save after the loop covers all changed boards.
    if (changed) SaveLimits();
}

}  // namespace kestal
