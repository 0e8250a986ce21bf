/*
 * Works out through which unit each unit is reached, and keeps those links free of closed chains.
 * EffectiveUpstreams merges the units' own settings with their groups' into one map, and
 * ClosedChain follows that map looking for a loop. The two Check functions try a single change on
 * a copy of the settings and return it with a refusal text, empty when the change is acceptable.
 * DropUnsoundUpstreams instead repairs settings in place, removing entries until no loop is left
 * and naming the line of each. Nothing here writes a file.
 */
#include "network/upstream/upstream_chains.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "network/group_search.h"

namespace kestal {

namespace {

constexpr const char* kNotStored = " Настройка не сохранена.";

bool HasGroup(const std::vector<GroupParam>& groups, const std::string& name) {
    return std::any_of(groups.begin(), groups.end(), [&name](const GroupParam& group) { return group.name == name; });
}

std::string Quoted(const std::string& text) { return "«" + text + "»"; }

// An id that no group holds is shown by its number, so a message can still name it.
std::string UnitName(const std::vector<GroupParam>& groups, int id) {
    const NodeParam* node = FindNodeIn(groups, id);
    return node ? Quoted(node->name) : "№" + std::to_string(id);
}

// "«A» → «B» → «C» → «A»"
std::string ChainText(const std::vector<GroupParam>& groups, const std::vector<int>& chain) {
    // The first unit is repeated at the end to show the loop closing, so `chain` must not be
    // empty.
    std::string text;
    for (int id : chain) text += UnitName(groups, id) + " → ";
    return text + UnitName(groups, chain.front());
}

std::string ClosedChainRefusal(const std::vector<GroupParam>& groups, const std::vector<int>& chain) {
    return "Цепочка " + ChainText(groups, chain) +
           " замкнута: каждый блок в ней был бы доступен через следующий, а последний — через первый." + kNotStored;
}

std::string UnknownUpstreamRefusal(int upstream) {
    return "Блок с номером " + std::to_string(upstream) + ", через который указан доступ, не найден." + kNotStored;
}

// The group of every unit: the first group, in list order, that holds it.
std::unordered_map<int, const std::string*> GroupsOfUnits(const std::vector<GroupParam>& groups) {
    // `emplace` keeps the first group met, the same choice EffectiveUpstreams makes through
    // `seen`. The values point at names inside `groups`, which must outlive the map and stay
    // unchanged.
    std::unordered_map<int, const std::string*> of;
    for (const GroupParam& group : groups) {
        for (const auto& [id, node] : group.nodes) of.emplace(id, &group.name);
    }
    return of;
}

}  // namespace

// A unit's own setting goes before its group's. A unit that serves its own group is left without
// an upstream instead of being sent through itself: a group of 5, 7 and 9 served by 7 gives 5→7
// and 9→7, and nothing for 7. A unit's own setting is not checked against itself here; the callers
// see to that.
std::map<int, int> EffectiveUpstreams(const UpstreamSettings& settings, const std::vector<GroupParam>& groups) {
    std::map<int, int> effective;
    if (settings.Empty()) return effective;
    std::unordered_set<int> seen;
    for (const GroupParam& group : groups) {
        const std::optional<int> served = settings.Group(group.name);
        for (const auto& [id, node] : group.nodes) {
            // A unit listed in several groups counts in the first alone. Without this, a later
            // group's upstream would apply whenever the first group has none.
            if (!seen.insert(id).second) continue;
            if (const std::optional<int> own = settings.Unit(id))
                effective.emplace(id, *own);
            else if (served && *served != id)
                effective.emplace(id, *served);
        }
    }
    return effective;
}

// Each unit has at most one upstream, so following the links from a start either runs out or comes
// back to a unit already on the path. With 1→2, 2→3 and 3→2 the path is 1, 2, 3 and then 2 again,
// so the chain is 2, 3; unit 1 leads into the loop but is not part of it. Returns the first loop
// found, or an empty vector.
std::vector<int> ClosedChain(const std::map<int, int>& effective, const std::map<int, int>& before) {
    enum class Mark { OnPath, Done };
    std::unordered_map<int, Mark> marks;
    for (const auto& [start, startUpstream] : effective) {
        if (marks.count(start)) continue;
        std::vector<int> path;
        int at = start;
        for (;;) {
            auto mark = marks.find(at);
            if (mark != marks.end()) {
                // Done units were walked earlier and led to no loop, so joining them cannot make
                // one.
                if (mark->second == Mark::Done) break;
                std::vector<int> chain(std::find(path.begin(), path.end(), at), path.end());
                // Turns the loop to begin at a unit whose upstream is new or differs from
                // `before`, so a message starts from what was changed. If nothing in the loop
                // changed it begins at the lowest id. With an empty `before` every unit counts as
                // changed and the order of the walk stays.
                const auto changed = std::find_if(chain.begin(), chain.end(), [&](int id) {
                    auto was = before.find(id);
                    return was == before.end() || was->second != effective.at(id);
                });
                std::rotate(chain.begin(), changed != chain.end() ? changed : std::min_element(chain.begin(), chain.end()),
                            chain.end());
                return chain;
            }
            auto upstream = effective.find(at);
            if (upstream == effective.end()) break;
            marks.emplace(at, Mark::OnPath);
            path.push_back(at);
            at = upstream->second;
        }
        // Marking the path lets later starts stop on reaching it, so no unit is walked twice.
        for (int id : path) marks[id] = Mark::Done;
    }
    return {};
}

// A refusal for an unknown unit, an unknown upstream or the unit itself returns the settings
// untouched. A refusal for a closed chain returns them with the change already made, so the caller
// must look at `refusal` before taking them over.
UpstreamCheck CheckUnitUpstream(const UpstreamSettings& settings, const std::map<int, int>& effective,
                                const std::vector<GroupParam>& groups, int id, std::optional<int> upstream) {
    UpstreamCheck check{{}, settings, effective};
    const NodeParam* node = FindNodeIn(groups, id);
    if (!node) {
        check.refusal = "Блок с номером " + std::to_string(id) + " не найден." + kNotStored;
    } else if (upstream && !FindNodeIn(groups, *upstream)) {
        check.refusal = UnknownUpstreamRefusal(*upstream);
    } else if (upstream == id) {
        check.refusal = "Блок " + Quoted(node->name) + " не может быть доступен через самого себя." + kNotStored;
    }
    if (!check.refusal.empty()) return check;
    // With nullopt the unit's own entry goes and its group's upstream takes effect. That can close
    // a chain as well: if 7 is reached through 5 and the group of 5 is served by 7, clearing the
    // entry of 5 gives 5→7→5. So the check below runs for removals too.
    check.settings.SetUnit(id, upstream);
    check.effective = EffectiveUpstreams(check.settings, groups);
    if (const std::vector<int> chain = ClosedChain(check.effective, effective); !chain.empty())
        check.refusal = ClosedChainRefusal(groups, chain);
    return check;
}

// Has no test for an upstream that belongs to the group itself: this is allowed, since
// EffectiveUpstreams skips that unit. A loop can still arise if the serving unit has its own
// setting leading back into the group.
UpstreamCheck CheckGroupUpstream(const UpstreamSettings& settings, const std::map<int, int>& effective,
                                 const std::vector<GroupParam>& groups, const std::string& group,
                                 std::optional<int> upstream) {
    UpstreamCheck check{{}, settings, effective};
    if (!HasGroup(groups, group)) {
        check.refusal = "Группа " + Quoted(group) + " не найдена." + kNotStored;
    } else if (!StorableGroupName(group)) {
        check.refusal = "Настройку группы " + Quoted(group) + " нельзя записать в файл " + kUpstreamFileName +
                        ": в имени группы есть знак «=» или пробел в начале или в конце." + kNotStored;
    } else if (upstream && !FindNodeIn(groups, *upstream)) {
        check.refusal = UnknownUpstreamRefusal(*upstream);
    }
    if (!check.refusal.empty()) return check;
    check.settings.SetGroup(group, upstream);
    check.effective = EffectiveUpstreams(check.settings, groups);
    if (const std::vector<int> chain = ClosedChain(check.effective, effective); !chain.empty())
        check.refusal = ClosedChainRefusal(groups, chain);
    return check;
}

// Entries naming missing units or groups, or a unit as its own upstream, go first; the search for
// chains then works on what remains. `settings` is changed in place, and the result tells what was
// removed.
std::vector<FileDamage> DropUnsoundUpstreams(UpstreamSettings& settings, const UpstreamLines& lines,
                                             const std::vector<GroupParam>& groups) {
    // An entry with no recorded line gets 0 and so comes first in the sorted result.
    const auto lineOf = [](const auto& lineMap, const auto& key) {
        auto found = lineMap.find(key);
        return found == lineMap.end() ? 0 : found->second;
    };
    std::vector<FileDamage> dropped;
    // A copy, because SetUnit changes the settings while the loop runs; the groups below are
    // copied for the same reason.
    const std::map<int, int> units = settings.Units();
    for (const auto& [id, upstream] : units) {
        std::string why;
        if (!FindNodeIn(groups, id))
            why = "блок с номером " + std::to_string(id) + " не найден";
        else if (!FindNodeIn(groups, upstream))
            why = "блок с номером " + std::to_string(upstream) + ", через который доступен блок " +
                  UnitName(groups, id) + ", не найден";
        else if (upstream == id)
            why = "блок " + UnitName(groups, id) + " указан доступным через самого себя";
        if (why.empty()) continue;
        settings.SetUnit(id, std::nullopt);
        dropped.push_back(FileDamage{lineOf(lines.units, id), why});
    }
    const std::map<std::string, int> servedGroups = settings.Groups();
    for (const auto& [group, upstream] : servedGroups) {
        std::string why;
        if (!HasGroup(groups, group))
            why = "группа " + Quoted(group) + " не найдена";
        else if (!FindNodeIn(groups, upstream))
            why = "блок с номером " + std::to_string(upstream) + ", через который доступна группа " +
                  Quoted(group) + ", не найден";
        if (why.empty()) continue;
        settings.SetGroup(group, std::nullopt);
        dropped.push_back(FileDamage{lineOf(lines.groups, group), why});
    }
    const auto groupOf = GroupsOfUnits(groups);
    // Each round removes one entry, so the loop ends. The upstreams are worked out anew each time
    // because removing a unit's own entry can bring its group's into force and close another
    // chain.
    for (std::vector<int> chain = ClosedChain(EffectiveUpstreams(settings, groups)); !chain.empty();
         chain = ClosedChain(EffectiveUpstreams(settings, groups))) {
        // Each unit of the chain is there by its own entry or by its group's: the one read last goes.
        int lastLine = -1;
        std::optional<int> lastUnit;
        const std::string* lastGroup = nullptr;
        for (int id : chain) {
            const bool own = settings.Unit(id).has_value();
            // `at` finds each unit of the chain: a chain is made of units with an upstream in
            // effect, and those come from `groups`.
            const std::string* group = own ? nullptr : groupOf.at(id);
            const int line = own ? lineOf(lines.units, id) : lineOf(lines.groups, *group);
            if (line <= lastLine) continue;
            lastLine = line;
            lastUnit = own ? std::optional(id) : std::nullopt;
            lastGroup = group;
        }
        dropped.push_back(FileDamage{lastLine, "цепочка " + ChainText(groups, chain) + " замкнута"});
        if (lastUnit)
            settings.SetUnit(*lastUnit, std::nullopt);
        else
            settings.SetGroup(*lastGroup, std::nullopt);
    }
    // The three passes each add in their own order; sorting puts the report in file order, and a
    // stable sort keeps entries with the same line as they were found.
    std::stable_sort(dropped.begin(), dropped.end(),
                     [](const FileDamage& a, const FileDamage& b) { return a.line < b.line; });
    return dropped;
}

}  // namespace kestal
