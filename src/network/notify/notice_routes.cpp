/*
 * Builds one planner route per channel, in the settings' order, copying the rule's events,
 * transitions and times. Names of units and groups are resolved to ids against the groups passed
 * in, so routes hold the network as it was at the call and must be built again when units or names
 * change.
 */
#include "network/notify/notice_routes.h"

#include <algorithm>

namespace kestal {
namespace {

std::string Problem(const std::string& channel, const std::string& what) {
    return std::string(kNotifySettingsFile) + ", канал " + channel + ": " + what + "; правило его не учитывает.";
}

}  // namespace

// Problems are appended to what the caller's vector already holds; it is not cleared here.
std::vector<NoticeRoute> RoutesOf(const NotifySettings& settings, const std::vector<GroupParam>& groups,
                                  std::vector<std::string>& problems) {
    std::vector<NoticeRoute> routes;
    for (const ChannelSettings& channel : settings.channels) {
        const ChannelRule& rule = channel.rule;
        NoticeRoute route;
        route.channel = channel.name;
        route.kinds = rule.events;
        route.onBegin = rule.on.count(NoticeTransition::Begin) > 0;
        route.onEnd = rule.on.count(NoticeTransition::End) > 0;
        route.onAck = rule.on.count(NoticeTransition::Acknowledged) > 0;
        route.delayMinutes = rule.delayMinutes;
        route.repeatMinutes = rule.repeatMinutes;
        route.escalateTo = rule.escalateTo;
        route.escalateAfterMinutes = rule.escalateAfterMinutes;
        // A rule naming neither units nor groups leaves route.units untouched. One whose names are
        // all unknown still comes in here and hands over an empty set.
        if (!rule.units.empty() || !rule.groups.empty()) {
            std::set<int> units;
            for (const std::string& name : rule.units) {
                bool found = false;
                // The search does not stop at the first match: every unit bearing the name is
                // taken, in whichever group. The set keeps an id once even if its group is listed
                // too.
                for (const GroupParam& group : groups)
                    for (const auto& [id, node] : group.nodes)
                        if (node.name == name) {
                            units.insert(id);
                            found = true;
                        }
                if (!found) problems.push_back(Problem(channel.name, "нет блока «" + name + "»"));
            }
            for (const std::string& name : rule.groups) {
                const auto group = std::find_if(groups.begin(), groups.end(),
                                                [&name](const GroupParam& g) { return g.name == name; });
                // Unlike units, only the first group of the name is taken. A group found but empty
                // adds no ids and is not reported.
                if (group == groups.end()) {
                    problems.push_back(Problem(channel.name, "нет группы «" + name + "»"));
                    continue;
                }
                for (const auto& [id, node] : group->nodes) units.insert(id);
            }
            route.units = std::move(units);
        }
        routes.push_back(std::move(route));
    }
    return routes;
}

}  // namespace kestal
