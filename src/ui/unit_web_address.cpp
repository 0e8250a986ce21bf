/*
 * Takes the host from the parsed endpoint instead of cutting the text, so the port drops out.
 */
#include "ui/unit_web_address.h"

#include "model/unit_address.h"

namespace kestal {

std::optional<std::string> UnitWebAddress(const std::string& ip) {
    const std::optional<UnitEndpoint> endpoint = ParseUnitAddress(ip);
    if (!endpoint) return std::nullopt;
    return "http://" + endpoint->host;
}

}  // namespace kestal
