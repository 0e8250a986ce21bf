#pragma once
// The work a remote store could not hand to its caching daemon (databases to create, updates), kept in
// order until the daemon answers again. Its file, "<data folder>/rrd_spool.txt", is rewritten whole
// (atomically) after every poll that changed it and removed once the spool is empty, so that a station
// closed or killed during an outage replays it when it opens again. Lines, "\n" at the end of each:
//   kestal-spool 1 <the outage's start, seconds since 1970>
//   create <path> <start> <step> <definition>...
//   update <path> <update text>
// A path is written with '%', ' ', CR and LF as "%25", "%20", "%0D" and "%0A"; definitions and update
// texts hold no space.
#include <ctime>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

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

    // Reads the file, if there is one. A line that cannot be read ends the reading: what came before
    // is kept, the file is kept under "<name>.damaged" and the returned sentence, for the operator,
    // names the file and the line. Empty when all was read.
    std::string Load();
    // Writes the spool to its file (removes the file when the spool is empty). False when it could
    // not: the spool is still in memory and the next Save tries again.
    bool Save();
    // True when the spool changed since it was loaded or saved.
    bool Changed() const { return changed_; }

    bool Empty() const { return work_.empty(); }
    size_t Size() const { return work_.size(); }
    const SpooledWork& Front() const { return work_.front(); }
    void PopFront();
    // Puts `work` before what the spool holds, in its order.
    void Prepend(std::vector<SpooledWork> work);
    void Add(SpooledWork work);
    // When the outage began: the time of the first work spooled, 0 while the spool is empty.
    std::time_t OutageStart() const { return outageStart_; }
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    std::deque<SpooledWork> work_;
    std::time_t outageStart_ = 0;
    bool changed_ = false;
};

// The file text of a spool; `ParseSpool` reads it back (false, with the 1-based line, when a line is
// not one of the spool's).
std::string FormatSpool(std::time_t outageStart, const std::deque<SpooledWork>& work);
bool ParseSpool(const std::string& text, std::time_t& outageStart, std::deque<SpooledWork>& work, int& badLine);

}  // namespace kestal
