/*
 * Prints the upstream settings or changes one of them through a node list opened on the station. A
 * change has its argument count checked before the list is opened; then names become ids and one
 * operation of the list does the work. Its answer sets the exit status: a refusal counts as wrong
 * usage, while files that failed are shown through the prompter and give kExitError.
 */
#include "cli/upstream_command.h"

#include <optional>

#include "cli/cli_commands.h"
#include "network/node_list.h"
#include "network/out_of_limits.h"

namespace kestal {

namespace {

constexpr const char* kNone = "--none";
constexpr const char* kUsageText = "usage: upstream [UNIT UPSTREAM|UNIT --none|--group GROUP UPSTREAM|--group GROUP --none]";

std::string NameOf(const NodeList& list, int id) {
    // A setting may name an id the list does not hold; its number is printed then, so the line is
    // not lost.
    const NodeParam* node = list.FindNode(id);
    return node ? node->name : std::to_string(id);
}

int PrintUpstreams(const std::filesystem::path& station, Prompter& prompter, std::ostream& out) {
    NodeList list(station, prompter, NodeList::Access::ReadOnly);
    if (!list.CatalogueLoaded()) return kExitError;
    const UpstreamSettings& settings = list.UpstreamsAsSet();
    for (const auto& [id, upstream] : settings.Units()) out << NameOf(list, id) << "\t" << NameOf(list, upstream) << "\n";
    for (const auto& [group, upstream] : settings.Groups())
        out << "группа: " << group << "\t" << NameOf(list, upstream) << "\n";
    out.flush();
    return kExitOk;
}

}  // namespace

bool UpstreamSets(const std::vector<std::string>& args) { return !args.empty(); }

int RunUpstream(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
                std::ostream& out, std::ostream& err) {
    if (args.empty()) return PrintUpstreams(station, prompter, out);
    const bool group = args[0] == "--group";
    // The flag takes a place of its own: "--group GROUP UPSTREAM" is three arguments, "UNIT
    // UPSTREAM" two.
    if (args.size() != (group ? 3u : 2u)) return Wrong(err, kUsageText);
    const std::string& target = group ? args[1] : args[0];
    const std::string& through = group ? args[2] : args[1];

    NodeList list(station, prompter, NodeList::Access::FilesOnly);
    if (!list.CatalogueLoaded()) return kExitError;
    // Left empty for --none, which removes the setting.
    std::optional<int> upstream;
    if (through != kNone) {
        upstream = list.FindUnitByName(through);
        // An unknown name has to stop here: passed on empty, it would be taken for --none and
        // remove the setting.
        if (!upstream) return Wrong(err, "unknown unit \"" + through + "\"");
    }
    UpstreamChange change;
    if (group) {
        change = list.SetGroupUpstream(target, upstream);
    } else {
        const std::optional<int> id = list.FindUnitByName(target);
        if (!id) return Wrong(err, "unknown unit \"" + target + "\"");
        change = list.SetUpstream(*id, upstream);
    }
    if (!change.Taken()) return Wrong(err, change.refusal);
    if (change.failures.count == 0) return kExitOk;
    prompter.Show(FilesNotWrittenText(change.failures), kCaptionWarning);
    return kExitError;
}

}  // namespace kestal
