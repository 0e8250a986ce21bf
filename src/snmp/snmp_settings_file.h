#pragma once
// The file of the station's SNMP settings, read into SnmpSettings (model/snmp_settings.h): the community
// that new units are asked with, and how long a request waits. The community is a credential: it is
// kept here and in the unit pollers, never logged or shown.
//
// Settings file: <data folder>/snmp.ini, optional, lines "key=value": "community=TEXT",
// "timeout_ms=N" (the wait for one try, 50 to 60000), "retries=N" (tries after the first, 0 to 10) and
// "concurrent_units=N" (1 to 16384); blank lines and lines beginning with '#' or ';' are ignored. An
// absent file or key keeps the default; an unusable value (an empty community, a count that is not a
// number in range) is named in a problem and the default taken. A problem never holds the community.
#include <filesystem>
#include <string>

#include "model/snmp_settings.h"
#include "platform/settings_file.h"

namespace kestal {

LoadedSettings<SnmpSettings> LoadSnmpSettings(const std::filesystem::path& dataFolder);

}  // namespace kestal
