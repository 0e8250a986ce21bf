#include "store/store_settings.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/settings_file.h"

namespace kestal {

namespace {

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
    if (address.substr(0, kUnix.size()) == kUnix) return address.substr(kUnix.size(), 1) == "/";
    if (address.front() == '/') return true;
    if (address.front() == '[') {
        const auto close = address.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        const std::string_view rest = address.substr(close + 1);
        return rest.empty() || (rest.front() == ':' && IsPort(rest.substr(1)));
    }
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || address.find(':', colon + 1) != std::string_view::npos) return true;
    return colon > 0 && IsPort(address.substr(colon + 1));
}

}  // namespace

LoadedSettings<StoreSettings> LoadStoreSettings(const std::filesystem::path& dataFolder) {
    const std::filesystem::path file = dataFolder / "store.ini";
    LoadedSettings<StoreSettings> loaded;
    for (const SettingLine& line : ReadSettingsFile(file)) {
        if (line.key != "rrdcached") continue;
        if (line.value.empty() || IsDaemonAddress(line.value)) {
            loaded.values.rrdcached = line.value;
        } else {
            loaded.values.rrdcached.clear();
            loaded.problems.push_back(
                BadValueText(file, line, "unix:/путь, /путь, узел или узел:порт", "прямая запись баз"));
        }
    }
    return loaded;
}

}  // namespace kestal
