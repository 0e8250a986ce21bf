#pragma once
// The database store's settings: <data folder>/store.ini, optional, lines "key=value" (see
// platform/settings_file.h). "rrdcached=ADDRESS": updates go through that caching daemon, a unix socket
// ("unix:/path" or "/path") or "host:port" ("host" alone: the daemon's usual port; an IPv6 address with a
// port in brackets); absent or empty: the store writes its databases itself. An address of another shape
// is named in a problem, and the store writes its databases itself.
//
// "remote=yes": the databases live with the daemon, not in the station folder: every database is
// created, updated and read through it, named relative to the daemon's base folder. A unix socket
// needs "remote_folder=DIR" as well, the daemon's base folder as this machine sees it (the RRD client
// library turns every name it sends over a unix socket into an absolute one). "remote=no" or absent:
// the databases are the station's own files.
#include <filesystem>
#include <string>

#include "platform/settings_file.h"

namespace kestal {

struct StoreSettings {
    std::string rrdcached;  // the daemon's address; empty: none
    bool remote = false;    // the databases live with the daemon
    std::filesystem::path remoteFolder;  // the daemon's base folder, for a unix socket
};

// True for a unix socket address ("unix:/path" or "/path").
bool IsUnixSocketAddress(const std::string& address);

LoadedSettings<StoreSettings> LoadStoreSettings(const std::filesystem::path& dataFolder);

}  // namespace kestal
