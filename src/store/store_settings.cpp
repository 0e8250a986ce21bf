#include "store/store_settings.h"

#include "platform/settings_file.h"

namespace kestal {

StoreSettings LoadStoreSettings(const std::filesystem::path& dataFolder) {
    StoreSettings settings;
    for (const SettingLine& line : ReadSettingsFile(dataFolder / "store.ini"))
        if (line.key == "rrdcached") settings.rrdcached = line.value;
    return settings;
}

}  // namespace kestal
