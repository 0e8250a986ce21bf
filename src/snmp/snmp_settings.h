#pragma once
// The station's SNMP settings: the community that new units are asked with, and how long a request
// waits. The community is a credential: it is kept here and in the unit pollers, never logged or shown.
//
// Settings file: <data folder>/snmp.ini, optional, lines "key=value" ("community=..."); blank lines and
// lines beginning with '#' or ';' are ignored. An absent file or key keeps the default.
#include <chrono>
#include <filesystem>
#include <string>

namespace kestal {

struct SnmpSettings {
    std::string community = "tovask";                 // default community of every new unit
    std::chrono::microseconds timeout{500000};         // wait for one try
    int retries = 3;                                   // tries after the first one
};

SnmpSettings LoadSnmpSettings(const std::filesystem::path& dataFolder);

}  // namespace kestal
