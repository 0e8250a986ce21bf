#include "store/rrd_cache.h"

#include <rrd.h>
extern "C" {  // the client header declares no C linkage of its own
#include <rrd_client.h>
}

#include <utility>

#include "store/rrd_error.h"

namespace kestal {

// The daemon's errors are logged as notes only: what they cost is reported by the store, a daemon that
// cannot be reached once per round of updates and a refused update with the write that failed.
using boost::log::trivial::info;

RrdCache::RrdCache(std::string address) : address_(std::move(address)) {}

RrdCache::~RrdCache() {
    if (rrdc_is_connected(address_.c_str())) rrdc_disconnect();
    TakeRrdError(log_, info);
}

bool RrdCache::Connected() {
    if (unreachable_) return false;
    if (rrdc_is_connected(address_.c_str())) return true;
    const bool connected = rrdc_connect(address_.c_str()) == 0 && rrdc_is_connected(address_.c_str());
    TakeRrdError(log_, info);
    unreachable_ = !connected;
    return connected;
}

RrdCache::Outcome RrdCache::Update(const std::filesystem::path& file, const std::string& text,
                                   std::string* error) {
    if (!Connected()) return Outcome::Unreachable;
    const char* values[] = {text.c_str()};
    const std::string path = std::filesystem::absolute(file).string();
    if (rrdc_update(path.c_str(), 1, values) == 0) return Outcome::Done;
    const std::string why = TakeRrdError(log_, info);
    // The client drops a connection that failed; a daemon that answered with a reason keeps it.
    if (!rrdc_is_connected(address_.c_str())) {
        unreachable_ = true;
        return Outcome::Unreachable;
    }
    if (error) *error = why;
    return Outcome::Refused;
}

bool RrdCache::Flush(const std::filesystem::path& file) {
    if (!Connected()) return false;
    const std::string path = std::filesystem::absolute(file).string();
    const bool flushed = rrdc_flush(path.c_str()) == 0;
    TakeRrdError(log_, info);
    return flushed;
}

}  // namespace kestal
