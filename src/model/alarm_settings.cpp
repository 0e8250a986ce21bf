/*
 * Picks an alarm rule by type name; an entry replaces the station's whole.
 */
#include "model/alarm_settings.h"

namespace kestal {

const AlarmRule& AlarmSettings::RuleOf(const std::string& typeName) const {
    const auto found = types.find(typeName);
    return found == types.end() ? station : found->second;
}

}  // namespace kestal
