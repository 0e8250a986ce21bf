#pragma once
// The database store's settings: <data folder>/store.ini, optional, lines "key=value" (see
// platform/settings_file.h). "rrdcached=ADDRESS": updates go through that caching daemon, a unix socket
// ("unix:/path" or "/path") or "host:port" ("host" alone: the daemon's usual port; an IPv6 address with a
// port in brackets); absent or empty: the store writes its databases itself. An address of another shape
// is named in a problem, and the store writes its databases itself.
#include <filesystem>
#include <string>

#include "platform/settings_file.h"

namespace kestal {

struct StoreSettings {
    std::string rrdcached;  // the daemon's address; empty: none
};

LoadedSettings<StoreSettings> LoadStoreSettings(const std::filesystem::path& dataFolder);

}  // namespace kestal
