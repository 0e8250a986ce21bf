/*
 * Holds the units' database records under the "rrd" folder, together with the limits by board type
 * and the station's own database. A unit taken by TakeUnit waits in pending_ until Find builds its
 * record, while AddUnit and AddUnits build theirs at once. A round of updates runs from
 * BeginUpdates through Update or UpdateAll to EndUpdates. A record is handed the remote_ of the
 * moment it is built, so UseRemote belongs before that. Write failures gather in failures_ and in
 * the records until TakeWriteFailures collects them.
 */
#include "store/db_store.h"

#include <optional>
#include <system_error>
#include <utility>

#include "catalogue/board_type.h"
#include "platform/spread_work.h"
#include "store/file_keeping.h"
#include "store/limit_reset.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

bool SameFolder(const fs::path& a, const fs::path& b) {
    // weakly_canonical follows links and accepts a path whose end does not exist yet, so a link
    // and its target compare equal. When either path cannot be resolved, the text alone decides.
    std::error_code ec1, ec2;
    fs::path ca = fs::weakly_canonical(a, ec1);
    fs::path cb = fs::weakly_canonical(b, ec2);
    if (ec1 || ec2) return a.lexically_normal() == b.lexically_normal();
    return ca == cb;
}

}  // namespace

// A store without a folder: rrdFolder_ stays empty, and adding units, saving and keeping the
// station database do nothing while it is.
DbStore::DbStore(const board_type::Catalogue& catalogue, Prompter& prompter)
    : catalogue_(&catalogue), prompter_(&prompter) {}

DbStore::DbStore(const std::vector<BoardList>& boardLists, const fs::path& workingFolder,
                 const std::vector<std::string>& names, const std::vector<int>& ids,
                 const board_type::Catalogue& catalogue, Prompter& prompter, StoreAccess access)
    : rrdFolder_(workingFolder / "rrd"), access_(access), catalogue_(&catalogue), prompter_(&prompter) {
    std::error_code ec;
    if (access_ == StoreAccess::ReadWrite) fs::create_directories(rrdFolder_, ec);
    if (ec) DIAG_LOG(log_, warning) << "Cannot create " << rrdFolder_.string() << ": " << ec.message();
    LoadTypeLimits();
    // The three lists run in parallel and the shortest one sets the end: 3 board lists with 2
    // names give 2 records.
    for (size_t i = 0; i < boardLists.size() && i < names.size() && i < ids.size(); ++i)
        PlaceRecord(boardLists[i], ids[i], names[i]);
}

void DbStore::TakeUnit(const BoardList& boards, int id, const std::string& name) {
    // A unit that already has a record keeps it; one taken again while still pending has its entry
    // replaced.
    if (rrdFolder_.empty() || records_.count(id)) return;
    ClearFolderName(name);
    pending_.insert_or_assign(id, PendingRecord{boards, name});
}

void DbStore::ClearFolderName(const std::string& name) {
    // A unit's folder has precedence over the station database's former name, so the station
    // database is told to leave that name before the unit's record is built.
    if (station_ && UnitFolderName(name) == kFormerStationDbName) station_->LeaveFormerName();
}

DbStore::~DbStore() { Save(); }

void DbStore::Save() {
    if (rrdFolder_.empty() || access_ == StoreAccess::ReadOnly) return;
    SaveTypeLimits();
    for (auto& [id, record] : records_) record.Release();
}

void DbStore::PlaceRecord(const BoardList& boards, int id, const std::string& name, bool createDatabases) {
    pending_.erase(id);
    ClearFolderName(name);
    // The old record's failures are saved before the erase would lose them, and the erase is
    // needed because try_emplace leaves an existing entry alone. Nothing is written for the old
    // record here; a caller that wants its files current calls Release first.
    if (auto old = records_.find(id); old != records_.end()) {
        failures_.Add(old->second.TakeWriteFailures());
        records_.erase(old);
    }
    records_.try_emplace(id, boards, name, rrdFolder_, *catalogue_, *prompter_, remote_.get(), createDatabases,
                         access_);
}

// Const, yet it moves an entry from pending_ to records_. While units are pending, even a const
// Find changes both maps and must not run beside another use of the store.
void DbStore::BuildPending(int id) const {
    auto pending = pending_.find(id);
    if (pending == pending_.end()) return;
    const PendingRecord record = std::move(pending->second);
    pending_.erase(pending);
    records_.try_emplace(id, record.boards, record.name, rrdFolder_, *catalogue_, *prompter_, remote_.get(),
                         /*createDatabases=*/true, access_);
}

// Find takes the entry out of pending_, so the loop starts again from the first one instead of
// holding an iterator to an erased entry.
void DbStore::BuildAll() {
    while (!pending_.empty()) Find(pending_.begin()->first);
}

void DbStore::AddUnit(const BoardList& boards, int id, const std::string& name) {
    if (rrdFolder_.empty()) return;
    // The old record writes its files first, so that the new one reads the latest board record and
    // limits rather than those of the last poll. A record never built has nothing to write.
    if (auto old = records_.find(id); old != records_.end()) old->second.Release();
    PlaceRecord(boards, id, name);
    records_.at(id).Release();
}

void DbStore::AddUnits(const std::vector<NewUnit>& units, int threads) {
    if (rrdFolder_.empty()) return;
    // Points at the records for the threads below. An id may stand in `units` only once, since
    // placing it again erases the record already pointed to.
    std::vector<UnitDb*> placed;
    for (const NewUnit& unit : units) {
        if (auto old = records_.find(unit.id); old != records_.end()) old->second.Release();
        PlaceRecord(unit.boards, unit.id, unit.name, /*createDatabases=*/false);
        placed.push_back(&records_.at(unit.id));
    }
    // The records share no file: their databases are made side by side, as copies of one empty database
    // per type (the slow part of a new station). A daemon's databases are made through its connection.
    std::optional<DatabaseTemplates> templates;
    if (!remote_ && access_ == StoreAccess::ReadWrite) {
        // RRDtool's own default start: ten seconds ago, so that an update right away is accepted.
        templates.emplace(rrdFolder_, std::time(nullptr) - 10);
        // Prepare changes the templates' maps, so its calls finish on this thread before the
        // copying is spread. A type already made returns at once, and a failure does not stop the
        // other types.
        for (const NewUnit& unit : units) {
            for (const UnitBoard& board : unit.boards) {
                std::string why;
                if (board.type && !templates->Prepare(*board.type, &why))
                    DIAG_LOG(log_, warning) << "Cannot prepare the database of " << board.type->name << ": " << why;
            }
        }
    }
    // Null with a remote server or a read-only store, where no templates are made.
    const DatabaseTemplates* copies = templates ? &*templates : nullptr;
    SpreadWork(placed.size(), remote_ ? 1 : threads, [&](size_t i) { placed[i]->CreateDatabases(copies); });
    for (UnitDb* record : placed) record->Release();
}

void DbStore::RemoveUnit(int id) {
    pending_.erase(id);
    auto it = records_.find(id);
    if (it == records_.end()) return;
    // The failures are taken after this last write and before the erase, so that they outlive the
    // record.
    it->second.Release();
    failures_.Add(it->second.TakeWriteFailures());
    records_.erase(it);
}

void DbStore::Update(UnitDb& record, const UnitReadings& readings, std::time_t now) {
    record.Update(readings, now, cache_.get());
}

void DbStore::UpdateAll(const std::vector<UnitUpdate>& updates, std::time_t now, int threads) {
    // The threads work on separate records, so `updates` must not name a record twice. With a
    // cache daemon or a remote server the records share one connection object, and one thread does
    // them all.
    SpreadWork(updates.size(), cache_ || remote_ ? 1 : threads,
               [&](size_t i) { Update(*updates[i].record, *updates[i].readings, now); });
}

std::string DbStore::CacheAddress() const { return cache_ ? cache_->Address() : std::string(); }

void DbStore::UseCache(const std::string& address) {
    // An empty address switches the cache off. KeepStationDb passes the address on, so it has to
    // be called after this.
    cache_ = address.empty() ? nullptr : std::make_unique<RrdCache>(address);
}

std::string DbStore::UseRemote(const std::string& address, const fs::path& root, const fs::path& spoolFile) {
    // A remote server takes the place of the cache daemon. Only a store that may write loads the
    // spool; a read-only one returns an empty text.
    cache_ = nullptr;
    remote_ = std::make_unique<RemoteDatabases>(address, root, spoolFile);
    return access_ == StoreAccess::ReadWrite ? remote_->LoadSpool() : std::string();
}

std::string DbStore::RemoteAddress() const { return remote_ ? remote_->Address() : std::string(); }

void DbStore::KeepStationDb(const std::string& stationName) {
    if (rrdFolder_.empty()) return;
    const auto needsFormerName = [](const std::string& name) { return UnitFolderName(name) == kFormerStationDbName; };
    // The former name is free only if no unit's folder bears it. Pending units have just a name,
    // from which the folder is worked out, while built records tell their folder themselves.
    bool formerNameFree = true;
    for (const auto& [id, pending] : pending_) formerNameFree = formerNameFree && !needsFormerName(pending.name);
    for (const auto& [id, record] : records_)
        formerNameFree = formerNameFree && record.Folder().filename() != kFormerStationDbName;
    if (remote_)
        station_ = std::make_unique<StationDb>(*remote_, remote_->DatabaseName(RemoteStationDbName(stationName)),
                                               rrdFolder_, formerNameFree);
    else
        station_ = std::make_unique<StationDb>(rrdFolder_, CacheAddress(), formerNameFree);
}

void DbStore::BeginUpdates() {
    if (cache_) cache_->NewRound();
    if (remote_) remote_->BeginRound();
}

bool DbStore::EndUpdates() {
    // True from this method means that the server or the daemon could not be reached. The remote
    // side's failures are collected here because they are kept in remote_, not in the records.
    if (remote_) {
        const std::string told = remote_->EndRound();
        if (!told.empty()) prompter_->Show(told, kCaptionMessage);
        failures_.Add(remote_->TakeWriteFailures());
        return remote_->Unreachable();
    }
    if (!cache_ || !cache_->Unreachable()) return false;
    DIAG_LOG(log_, warning) << "rrdcached " << cache_->Address()
                            << " cannot be reached: the databases were written directly";
    return true;
}

// Without a cache there is nothing to flush, and the answer is true.
bool DbStore::FlushForRead(const fs::path& file) { return !cache_ || cache_->Flush(file); }

WriteFailures DbStore::TakeWriteFailures() {
    // The exchange empties failures_, so a failure is handed out once. It holds those of replaced
    // and removed records; the loop adds those of the present ones.
    WriteFailures all = std::exchange(failures_, WriteFailures{});
    for (auto& [id, record] : records_) all.Add(record.TakeWriteFailures());
    return all;
}

bool DbStore::SetFolder(const fs::path& workingFolder) {
    const fs::path newRrdFolder = workingFolder / "rrd";
    // Tested first, so that naming the present folder again succeeds even for a read-only store or
    // one on a remote server.
    if (!rrdFolder_.empty() && SameFolder(newRrdFolder, rrdFolder_)) return true;
    if (access_ == StoreAccess::ReadOnly) return false;
    if (remote_) {
        prompter_->Show("Базы данных хранятся на сервере баз RRD " + remote_->Address() +
                            "; папку баз нельзя перенести с этой станции.",
                        kCaptionWarning);
        return false;
    }
    std::error_code ec;
    // Created before anything changes: on failure rrdFolder_ and the records still point to the
    // old place.
    fs::create_directories(newRrdFolder, ec);
    if (ec) {
        DIAG_LOG(log_, warning) << "Cannot create " << newRrdFolder.string() << ": " << ec.message();
        prompter_->Show("Не удалось создать папку " + newRrdFolder.string() +
                            ". Базы данных остались на прежнем месте.",
                        kCaptionWarning);
        return false;
    }
    // Pending records are built while rrdFolder_ is still the old folder, where their files lie.
    // Built after the switch, they would look in the new one and their files would stay behind.
    BuildAll();
    const fs::path oldRrdFolder = rrdFolder_;
    rrdFolder_ = newRrdFolder;
    bool allMoved = true;
    for (auto& [id, record] : records_) {
        const fs::path oldFolder = record.Folder();
        // A failed move does not stop the others, and the new folder stays the store's folder; the
        // result only tells that some files remain at the old place.
        if (record.MoveTo(rrdFolder_)) continue;
        allMoved = false;
        prompter_->Show("Не все файлы папки " + oldFolder.string() + " удалось перенести в " +
                            record.Folder().string() + "; оставшиеся лежат на прежнем месте.",
                        kCaptionWarning);
    }
    if (station_) {
        const fs::path oldPath = station_->Path();
        if (!station_->MoveTo(rrdFolder_)) {
            allMoved = false;
            prompter_->Show("Файл " + oldPath.string() + " не удалось перенести в " + station_->Path().string() +
                                "; он лежит на прежнем месте.",
                            kCaptionWarning);
        }
    }
    return allMoved;
}

std::vector<fs::path> DbStore::ResetLimits() {
    std::error_code ec;
    if (rrdFolder_.empty() || access_ == StoreAccess::ReadOnly || !fs::is_directory(rrdFolder_, ec)) return {};
    // Building a record reads its limits, so the pending ones are built before the files go and
    // then reloaded with the rest.
    BuildAll();
    std::vector<fs::path> kept = DeleteLimitFiles(rrdFolder_);
    for (auto& [id, record] : records_) {
        record.LoadLimits();
        // Until the next update nothing else would hold the former boards of the unit.
        record.SaveBoards();
    }
    // Read again after the deletion; otherwise the next Save would write the old limits back.
    LoadTypeLimits();
    return kept;
}

UnitDb* DbStore::Find(int id) {
    return const_cast<UnitDb*>(static_cast<const DbStore*>(this)->Find(id));
}

const UnitDb* DbStore::Find(int id) const {
    BuildPending(id);
    // Null for an unknown id. The pointer holds until the unit is placed again or removed, as both
    // erase the record.
    auto it = records_.find(id);
    return it == records_.end() ? nullptr : &it->second;
}

fs::path DbStore::TypeLimitFilePath(int32_t index) const {
    // Type 12 has its limits in "12.txt", directly in the rrd folder.
    return rrdFolder_ / (std::to_string(index) + ".txt");
}

void DbStore::LoadTypeLimits() {
    typeLimits_.clear();
    if (rrdFolder_.empty()) return;
    for (int32_t index : board_type::TypeIndexes(*catalogue_)) {
        const fs::path path = TypeLimitFilePath(index);
        LimitFile file = ReadLimitFile(path, index, *catalogue_);
        // Damage is reported, and the limits ReadLimitFile returned are taken all the same.
        if (file.damage) ReportDamagedFile(path, *file.damage, log_, *prompter_, access_ == StoreAccess::ReadWrite);
        typeLimits_[index] = std::move(file.limits);
    }
}

void DbStore::SaveTypeLimitFile(int32_t index) {
    if (access_ == StoreAccess::ReadOnly) return;
    auto it = typeLimits_.find(index);
    const fs::path path = TypeLimitFilePath(index);
    // A type without an entry gets a file made from empty limits. A failure goes to the log and
    // also to failures_, for the caller of TakeWriteFailures.
    if (RewriteFile(path, FormatLimitFile(index, it == typeLimits_.end() ? Limits{} : it->second))) return;
    DIAG_LOG(log_, warning) << "Cannot write " << path.string();
    failures_.Add(path.string() + ": cannot write the file");
}

void DbStore::SaveTypeLimits() {
    if (rrdFolder_.empty()) return;
    for (int32_t index : board_type::TypeIndexes(*catalogue_)) SaveTypeLimitFile(index);
}

Limits DbStore::TypeLimitsOf(int32_t index) const {
    auto it = typeLimits_.find(index);
    return it == typeLimits_.end() ? Limits{} : it->second;
}

void DbStore::SetTypeLimit(int32_t index, int param, double lower, double upper) {
    if (param < 0) return;
    const size_t k = static_cast<size_t>(param);
    // Pending units must become records first, or the new bound would miss them.
    BuildAll();
    for (auto& [id, record] : records_) record.SetTypeBound(index, param, lower, upper);
    auto it = typeLimits_.find(index);
    // The position is checked against the type's own list: with 4 pairs, 3 is set and saved, while
    // 4 leaves the list and its file unchanged.
    if (it != typeLimits_.end() && k < it->second.size()) {
        it->second[k] = {lower, upper};
        if (!rrdFolder_.empty()) SaveTypeLimitFile(index);
    }
}

}  // namespace kestal
