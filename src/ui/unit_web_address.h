#pragma once
// The web address of a unit's own pages: "http://" and the unit's IPv4 address, without the ":port"
// of its address text (that port is the SNMP port, not the web server's).
#include <optional>
#include <string>

namespace kestal {

// nullopt for an address text that is no unit address: nothing else may reach the browser.
std::optional<std::string> UnitWebAddress(const std::string& ip);

}  // namespace kestal
