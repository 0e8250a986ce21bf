/*
 * Splits an address text at its first colon, lets inet_pton judge the host part and checks the
 * port by hand.
 */
#include "model/unit_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

namespace kestal {

std::optional<UnitEndpoint> ParseUnitAddress(std::string_view text) {
    const size_t colon = text.find(':');
    // Without a colon, npos makes substr take the whole text as the host.
    UnitEndpoint endpoint{std::string(text.substr(0, colon)), kSnmpPort};
    in_addr parsed{};
    // inet_pton takes exactly four decimal numbers 0 to 255 and nothing else: no blanks, signs or
    // shortened forms.
    if (inet_pton(AF_INET, endpoint.host.c_str(), &parsed) != 1) return std::nullopt;
    if (colon == std::string_view::npos) return endpoint;
    const std::string_view port = text.substr(colon + 1);
    // Five digits at most keep the number within 99999, so from_chars cannot fail or overflow and
    // its result goes unchecked; "70000" passes here and falls to the range test below.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned number = 0;
    std::from_chars(port.data(), port.data() + port.size(), number);
    if (number < 1 || number > 65535) return std::nullopt;
    endpoint.port = static_cast<uint16_t>(number);
    return endpoint;
}

}  // namespace kestal
