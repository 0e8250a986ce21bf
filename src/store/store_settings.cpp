/*
 * Reads store.ini line by line into a StoreSettings and gathers a problem text for each value it
 * refuses, so that one bad line never stops the rest from loading. The predicates judge addresses
 * and names by their text alone; nothing is resolved or opened. Once the lines are read,
 * remote=yes is checked against the address and folder it depends on and turned off when they do
 * not suffice.
 */
#include "store/store_settings.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/settings_file.h"

namespace kestal {

namespace {

// The limit of five digits keeps std::stoi from throwing: "99999" still converts and then fails
// the range test, as "0" does.
bool IsPort(std::string_view text) {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int port = std::stoi(std::string(text));
    return port >= 1 && port <= 65535;
}

// "unix:/path", "/path", "host", "host:port", "[v6 address]" or "[v6 address]:port"; an IPv6 address
// without brackets (more than one ':') has no port. Not empty.
bool IsDaemonAddress(std::string_view address) {
    if (std::any_of(address.begin(), address.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
        return false;
    constexpr std::string_view kUnix = "unix:";
    // For "unix:" alone the one-character substr is empty, so a prefix without a path is refused.
    if (address.substr(0, kUnix.size()) == kUnix) return address.substr(kUnix.size(), 1) == "/";
    if (address.front() == '/') return true;
    if (address.front() == '[') {
        const auto close = address.find(']');
        // A closing bracket at position 1 means "[]", brackets with no address in them.
        if (close == std::string_view::npos || close == 1) return false;
        const std::string_view rest = address.substr(close + 1);
        return rest.empty() || (rest.front() == ':' && IsPort(rest.substr(1)));
    }
    const auto colon = address.find(':');
    // A second ':' marks a bare IPv6 address such as "::1", which is accepted without a port test.
    if (colon == std::string_view::npos || address.find(':', colon + 1) != std::string_view::npos) return true;
    // ":80" fails for its missing host, "host:" for its empty port.
    return colon > 0 && IsPort(address.substr(colon + 1));
}

// A name that becomes part of one file name, as it is written.
bool IsStationName(std::string_view name) {
    return !name.empty() && name.front() != ' ' && name.back() != ' ' &&
           std::none_of(name.begin(), name.end(),
                        [](unsigned char c) { return c < ' ' || c == 0x7f || c == '/' || c == '\\'; });
}

}  // namespace

// Looser than IsDaemonAddress, as it does not look at what follows "unix:"; LoadStoreSettings
// passes it only addresses that were accepted.
bool IsUnixSocketAddress(const std::string& address) {
    return address.rfind("unix:", 0) == 0 || (!address.empty() && address.front() == '/');
}

LoadedSettings<StoreSettings> LoadStoreSettings(const std::filesystem::path& dataFolder) {
    const std::filesystem::path file = dataFolder / "store.ini";
    LoadedSettings<StoreSettings> loaded;
    StoreSettings& values = loaded.values;
    for (const SettingLine& line : ReadSettingsFile(file)) {
        if (line.key == "rrdcached") {
            if (line.value.empty() || IsDaemonAddress(line.value)) {
                values.rrdcached = line.value;
            } else {
                // Also drops an address from an earlier rrdcached line, so that the direct writing
                // named in the problem text is what happens.
                values.rrdcached.clear();
                loaded.problems.push_back(
                    BadValueText(file, line, "unix:/путь, /путь, узел или узел:порт", "прямая запись баз"));
            }
        } else if (line.key == "remote") {
            if (line.value == "yes" || line.value == "no") {
                values.remote = line.value == "yes";
            } else {
                loaded.problems.push_back(BadValueText(file, line, "yes или no", "remote=no"));
            }
        } else if (line.key == "remote_folder") {
            const std::filesystem::path folder(line.value);
            // An empty value counts as relative and is refused too. Normalising works on the text
            // only: "/srv/a/../rrd" becomes "/srv/rrd".
            if (folder.is_absolute()) {
                values.remoteFolder = folder.lexically_normal();
            } else {
                loaded.problems.push_back(BadValueText(file, line, "полный путь к папке", "не задана"));
            }
        } else if (line.key == "station_name") {
            if (line.value.empty() || IsStationName(line.value)) {
                values.stationName = line.value;
            } else {
                values.stationName.clear();
                loaded.problems.push_back(
                    BadValueText(file, line, "имя без /, \\ и управляющих символов", "\\station.rrd"));
            }
        }
    }
    // Checked only after the last line, because remote may stand before the keys it needs.
    if (!values.remote) return loaded;
    const std::string name = file.filename().string();
    if (values.rrdcached.empty()) {
        loaded.problems.push_back(name + ": remote=yes без rrdcached=адрес; базы записываются в папку станции");
        values.remote = false;
    } else if (IsUnixSocketAddress(values.rrdcached) && values.remoteFolder.empty()) {
        loaded.problems.push_back(name + ": remote=yes с сокетом " + values.rrdcached +
                                  " требует remote_folder=папка баз сервера; базы записываются в папку станции");
        // Only `remote` is reset; the socket address stays in the result.
        values.remote = false;
    }
    return loaded;
}

}  // namespace kestal
