#pragma once
// The database store's settings: <data folder>/store.ini, optional, lines "key=value" (see
// platform/settings_file.h). "rrdcached=ADDRESS": updates go through that caching daemon, a unix socket
// ("unix:/path" or "/path") or "host:port"; absent or empty: the store writes its databases itself.
#include <filesystem>
#include <string>

namespace kestal {

struct StoreSettings {
    std::string rrdcached;  // the daemon's address; empty: none
};

StoreSettings LoadStoreSettings(const std::filesystem::path& dataFolder);

}  // namespace kestal
