#pragma once
// The station's SNMP settings as plain values: the community that new units are asked with, how long a
// request waits and how many units are asked at once. The community is a credential: it is kept here
// and in the unit pollers, never logged or shown. snmp/snmp_settings.h reads them from snmp.ini.
#include <chrono>
#include <string>

namespace kestal {

inline constexpr int kMaxConcurrentUnits = 16384;
// Enough for every silent unit of a large network to wait out its timeout at the same time.
inline constexpr int kDefaultConcurrentUnits = 1024;

inline constexpr std::chrono::microseconds kSnmpTimeout{500000};  // wait for one try
inline constexpr int kSnmpRetries = 3;                             // tries after the first one

struct SnmpSettings {
    std::string community = "tovask";  // default community of every new unit
    std::chrono::microseconds timeout = kSnmpTimeout;
    int retries = kSnmpRetries;
    // How many units a whole-network operation (building the unit table, fetching boards, polling,
    // start times) asks at once, on the non-blocking engine. 1: one after the other. Results keep
    // ascending unit id either way.
    int concurrentUnits = kDefaultConcurrentUnits;
};

}  // namespace kestal
