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
//
// "station_name=NAME": with remote databases, the name of this station's own database of poll figures
// on the daemon ("\station-NAME.rrd"; "\station.rrd" without it), so that collectors sharing a daemon
// keep theirs apart and a station that shows a collector's databases names that collector's. A name
// with '/', '\', a control character or a space at either end is named in a problem and not used.
#include <filesystem>
#include <string>

#include "platform/settings_file.h"

namespace kestal {

struct StoreSettings {
    std::string rrdcached;  // the daemon's address; empty: none
    bool remote = false;    // the databases live with the daemon
    std::filesystem::path remoteFolder;  // the daemon's base folder, for a unix socket
    std::string stationName;  // this station's name on the daemon; empty: none
};

// True for a unix socket address ("unix:/path" or "/path").
bool IsUnixSocketAddress(const std::string& address);

LoadedSettings<StoreSettings> LoadStoreSettings(const std::filesystem::path& dataFolder);

}  // namespace kestal
