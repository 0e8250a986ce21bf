/*
 * Makes broken databases for tests in two ways: a genuine journal written through JournalDb and
 * then overwritten in place at one b-tree page, or a database built from the caller's SQL by the
 * sqlite3 program. The overwrite works on the file's raw bytes, so the journal has to be written
 * and closed first.
 */
#include "support/damaged_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include "journal/journal_db.h"
#include "support/run_process.h"
#include "support/temp_folder.h"

namespace kestal::testing {

namespace {

// In SQLite's file format the first byte of a b-tree page gives its type.
constexpr unsigned char kInteriorTablePage = 0x05;
constexpr size_t kFileHeader = 100;  // page 1 begins with the file's header

}  // namespace

void WriteJournal(const std::filesystem::path& path, int events, int64_t lastBegin) {
    JournalDb journal(path, JournalDb::Access::ReadWrite);
    journal.Begin();
    for (int i = 0; i < events; ++i) {
        JournalEvent event;
        event.kind = EventKind::OutOfLimits;
        event.unitId = 1;
        event.unitName = "Клин";
        event.slot = 2;
        event.board = "PSU-48";
        event.parameter = "Напряжение, В";
        event.param = 0;
        // Counts back from lastBegin, so the last event added is the newest: with 3 events and
        // lastBegin 1000 the begins are 880, 940 and 1000.
        event.begin = lastBegin - int64_t{events - 1 - i} * 60;
        event.end = event.begin + 30;
        event.worst = 48;
        event.limits = {0, 40};
        journal.Add(event);
    }
    journal.Commit();
}

bool CorruptInteriorPage(const std::filesystem::path& path) {
    const std::string bytes = ReadFileBytes(path);
    if (bytes.size() < kFileHeader) return false;
    // The page size is big-endian at offset 16; 1 stands for 65536.
    size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    if (pageSize == 1) pageSize = 65536;
    // 512 is SQLite's smallest page; a size of 0 would also keep the loop below from ever ending.
    if (pageSize < 512) return false;
    // Starts at the second page, because the first has the file header where others have their
    // type byte.
    for (size_t page = 1; page * pageSize < bytes.size(); ++page) {
        if (static_cast<unsigned char>(bytes[page * pageSize]) != kInteriorTablePage) continue;
        const std::string garbage(pageSize, '\xA5');
        const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (file < 0) return false;
        // A short write counts as failure too.
        const bool written = ::pwrite(file, garbage.data(), garbage.size(), static_cast<off_t>(page * pageSize)) ==
                             static_cast<ssize_t>(garbage.size());
        ::close(file);
        return written;
    }
    return false;
}

bool WriteDatabase(const std::filesystem::path& path, const std::string& sql) {
    return RunProcess({"/usr/bin/sqlite3", path.string(), sql}).status == 0;
}

}  // namespace kestal::testing
