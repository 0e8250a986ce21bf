#pragma once
// The station's SNMP settings as plain values: the community that new units are asked with, how long a
// request waits and how many units are asked at once. The community is a credential: it is kept here
// and in the unit pollers, never logged or shown. snmp/snmp_settings_file.h reads them from snmp.ini.
#include <chrono>
#include <string>

namespace kestal {

inline constexpr int kMaxConcurrentUnits = 16384;
// Enough for every silent unit of a large network to wait out its timeout at the same time.
inline constexpr int kDefaultConcurrentUnits = 1024;

inline constexpr std::chrono::microseconds kSnmpTimeout{500000};  // wait for one try
inline constexpr int kSnmpRetries = 3;                             // tries after the first one

// The range of a wait for one try (milliseconds) and of the tries after the first one, for the
// station's defaults (snmp.ini) and a unit's own (unit_snmp.ini, the unit dialog).
inline constexpr int kMinSnmpTimeoutMs = 50;
inline constexpr int kMaxSnmpTimeoutMs = 60000;
inline constexpr int kMinSnmpRetries = 0;
inline constexpr int kMaxSnmpRetries = 10;

// How a unit's requests wait: each try `timeout`, then `retries` more tries.
struct SnmpTiming {
    std::chrono::microseconds timeout = kSnmpTimeout;
    int retries = kSnmpRetries;
    bool operator==(const SnmpTiming&) const = default;
    int TimeoutMs() const { return static_cast<int>(timeout.count() / 1000); }
};

// The operator's words for a timing out of range, in Russian; "" when both are in range.
std::string SnmpTimingProblem(long long timeoutMs, long long retries);

struct SnmpSettings {
    std::string community = "tovask";  // default community of every new unit
    std::chrono::microseconds timeout = kSnmpTimeout;
    int retries = kSnmpRetries;
    SnmpTiming Timing() const { return {timeout, retries}; }
    // How many units a whole-network operation (building the unit table, fetching boards, polling,
    // start times) asks at once, on the non-blocking engine. 1: one after the other. Results keep
    // ascending unit id either way.
    int concurrentUnits = kDefaultConcurrentUnits;
};

}  // namespace kestal
