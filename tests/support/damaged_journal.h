#pragma once
// Alarm journals damaged the ways a disk or another program damages them, for the tests of setting a
// damaged journal aside: a real journal with enough events for its events table to have an interior
// b-tree page, with garbage written over that page; and a database of the journal's name whose tables
// are not the journal's.
#include <cstdint>
#include <filesystem>
#include <string>

namespace kestal::testing {

// Writes a journal at `path` holding `events` ended events of one unit, one a minute up to `lastBegin`,
// and closes it: every page is then in the main file.
void WriteJournal(const std::filesystem::path& path, int events, int64_t lastBegin);

// Writes garbage over the first interior page of a table b-tree in the database at `path` (with
// WriteJournal's events, that of the events table). False when the file has no such page.
bool CorruptInteriorPage(const std::filesystem::path& path);

// Writes a database at `path` made by `sql` (through the sqlite3 program): one of another kind.
bool WriteDatabase(const std::filesystem::path& path, const std::string& sql);

}  // namespace kestal::testing
