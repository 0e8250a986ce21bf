#pragma once
// The work a remote store could not hand to its caching daemon (databases to create, updates), kept in
// order until the daemon answers again, in "<data folder>/rrd_spool.txt". What a poll adds is appended
// to the file and flushed to disk when the poll ends, so that a station closed or killed during an
// outage replays it when it opens again; memory holds one poll's work at most, however long the
// outage. The file is read back in order as it is replayed and removed once all of it was delivered.
// Lines, "\n" at the end of each:
//   kestal-spool 1 <the outage's start, seconds since 1970>
//   create <path> <start> <step> <definition>...
//   update <path> <update text>
// A path is written with '%', ' ', CR and LF as "%25", "%20", "%0D" and "%0A"; definitions and update
// texts hold no space.
#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/diag_log.h"

namespace kestal {

// The spool's file in the data folder.
inline constexpr const char* kSpoolFileName = "rrd_spool.txt";

struct SpooledWork {
    enum class Kind { Create, Update };
    Kind kind = Kind::Update;
    std::string path;  // the database as the daemon names it
    std::string text;  // an update's "time:value:..."
    // A creation's start and step (seconds) and its data source and archive definitions.
    std::time_t start = 0;
    unsigned long step = 0;
    std::vector<std::string> definitions;
};

class UpdateSpool {
public:
    explicit UpdateSpool(std::filesystem::path file);

    // Reads through the file a former run left, if any, and counts its work. A line that cannot be
    // read ends it: the file is kept under "<name>.damaged", cut before that line, and the returned
    // sentence, for the operator, names the file and the line. Empty when all was read. A last line
    // without its line end is what an append cut short left (a full disk): no damage, it is cut off
    // (logged) and every line before it stays.
    std::string Load();

    // Work in the file, and work added since the last Save.
    size_t FileSize() const { return inFile_; }
    size_t PendingSize() const { return pending_.size(); }
    bool Empty() const { return inFile_ == 0 && pending_.empty(); }

    void Add(SpooledWork work);
    // Puts `work` before what was added since the last Save, in its order.
    void Prepend(std::vector<SpooledWork> work);
    // Takes what was added since the last Save, in its order: it is delivered after the file's work.
    std::vector<SpooledWork> TakePending();

    // Hands the file's work, in order, to `send` until it returns false. True when all was handed.
    bool ForEachInFile(const std::function<bool(const SpooledWork&)>& send) const;

    // Appends what was added since the last Save to the file (begun with its first line when new) and
    // flushes it to disk. False when it could not: the work stays added, the next Save tries again.
    bool Save();
    // Everything in the file was delivered: the file goes (what was added since stays).
    bool DropFile();

    // When the outage began: the time the spool was first given work, 0 while it is empty.
    std::time_t OutageStart() const { return outageStart_; }
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    std::deque<SpooledWork> pending_;
    size_t inFile_ = 0;
    std::uintmax_t fileBytes_ = 0;  // the file's length after the last Load or Save
    std::time_t outageStart_ = 0;
    DiagLogger log_;
};

// One line of work, and back: false when the line is not one of the spool's.
std::string FormatSpoolLine(const SpooledWork& work);
bool ParseSpoolLine(const std::string& line, SpooledWork& work);
// The spool's first line, and back.
std::string FormatSpoolHeader(std::time_t outageStart);
bool ParseSpoolHeader(const std::string& line, std::time_t& outageStart);

}  // namespace kestal
