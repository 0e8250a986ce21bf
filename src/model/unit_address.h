#pragma once
// The one rule for a unit's address text, as the add dialog checks it, the model query tests it and
// every SNMP request sends to it: an IPv4 address in dotted decimal (four numbers 0 to 255, nothing
// before or after them), optionally followed by ":port" (1 to 65535; without it the SNMP port 161).
// A text that passes can never pick another transport or start a name lookup.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestal {

inline constexpr uint16_t kSnmpPort = 161;

struct UnitEndpoint {
    std::string host;  // the dotted-decimal address as given
    uint16_t port = kSnmpPort;
};

// The address and port of `text`, or nullopt when it breaks the rule.
std::optional<UnitEndpoint> ParseUnitAddress(std::string_view text);

}  // namespace kestal
