#pragma once
// The connection to an RRD caching daemon: updates are handed to it instead of being written to the
// database files, and it writes them later (its journal keeps them over a crash). Before a database
// is read for a graph or an export, its pending updates are flushed to the file.
//
// A daemon that cannot be reached costs one attempt per round of updates: after a failed attempt
// every update of the round is refused at once (the store then writes the file itself, so no reading
// is lost), and the next round tries again. Used by one thread. The RRD library keeps one daemon
// connection per process, so a process uses one daemon address at a time.
#include <filesystem>
#include <string>

#include "platform/diag_log.h"

namespace kestal {

class RrdCache {
public:
    explicit RrdCache(std::string address);
    ~RrdCache();
    RrdCache(const RrdCache&) = delete;
    RrdCache& operator=(const RrdCache&) = delete;

    const std::string& Address() const { return address_; }

    enum class Outcome { Done, Refused, Unreachable };
    // One update ("time:value:..."). Refused: the daemon answered with an error (in `error`).
    Outcome Update(const std::filesystem::path& file, const std::string& text, std::string* error);

    // Writes the file's pending updates to it. False when the daemon could not be reached or refused.
    bool Flush(const std::filesystem::path& file);

    // Begins a round of updates: a daemon found unreachable in the last one is tried again.
    void NewRound() { unreachable_ = false; }
    // The daemon could not be reached in this round.
    bool Unreachable() const { return unreachable_; }

private:
    bool Connected();

    std::string address_;
    bool unreachable_ = false;
    DiagLogger log_;
};

}  // namespace kestal
