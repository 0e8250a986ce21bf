/*
 * Shows or sets the lower and upper limits of a board's parameters. RunLimits checks the argument
 * count, which lets the handlers index into args, then picks the type form or the board form.
 * Numbers and slot are parsed before a NodeList is opened, so such mistakes cost no station
 * access. Names can be resolved only against the opened list, after its catalogue is known to be
 * loaded. Setting ends in Stored, which turns write failures into the exit status, while showing
 * prints one line per parameter.
 */
#include "cli/limits_command.h"

#include <locale>
#include <optional>
#include <sstream>

#include "cli/cli_commands.h"
#include "network/node_list.h"
#include "network/out_of_limits.h"
#include "model/limit_rules.h"

namespace kestal {

namespace {

// What the command line names, checked before anything is stored.
struct LimitTarget {
    int param = -1;
    double lower = 0;
    double upper = 0;
};

// As a limit file writes a number.
std::string LimitNumber(double value) {
    // The classic locale keeps a decimal point and no digit grouping whatever the global locale
    // is. Default stream formatting gives six significant digits and drops trailing zeros, so
    // 12.50 prints as 12.5.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}


// The numbers first: a wrong one is found without asking any unit.
bool ReadNumbers(const std::string& lower, const std::string& upper, LimitTarget& target, std::ostream& err) {
    // Each text is paired with a pointer to the field it fills. The lower one is read first, so
    // when both are wrong only the lower is reported. After a failure the target may be half
    // filled, and the callers return without using it.
    for (const auto& [text, value] : {std::pair{&lower, &target.lower}, std::pair{&upper, &target.upper}}) {
        const std::optional<double> number = ParseLimitText(*text, LimitText::kWhole);
        if (!number) {
            Wrong(err, "not a number: \"" + *text + "\"");
            return false;
        }
        *value = *number;
    }
    return true;
}

// The name is tried before the index, so a type whose name is "12" wins over the type with index
// 12. The result may point into the catalogue and must not outlive it.
const board_type::BoardType* FindType(const board_type::Catalogue& catalogue, const std::string& text) {
    for (const board_type::BoardType& type : catalogue) {
        if (type.name == text) return &type;
    }
    // Admitting only digits and minus signs rules out blanks and a plus sign, which the stream
    // would otherwise accept.
    if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) return nullptr;
    std::istringstream in(text);
    int32_t index = 0;
    // The end check refuses text that is a number only in part: "1-2" reads as 1 and leaves "-2"
    // behind. A lone "-" or a value too large for int32_t fails in the extraction itself.
    if (!(in >> index) || !in.eof()) return nullptr;
    return board_type::FindBoardTypeByIndex(catalogue, index);
}

// A changed limit file that could not be written is no success; the message names the file.
int Stored(const WriteFailures& failures, Prompter& prompter) {
    if (failures.count == 0) return kExitOk;
    prompter.Show(FilesNotWrittenText(failures), kCaptionWarning);
    return kExitError;
}

int RunTypeLimit(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
                 std::ostream& err) {
    LimitTarget target;
    if (!ReadNumbers(args[3], args[4], target, err)) return kExitUsage;
    NodeList list(station, prompter, NodeList::Access::FilesOnly);
    if (!list.CatalogueLoaded()) return kExitError;
    const board_type::BoardType* type = FindType(list.BoardTypes(), args[1]);
    if (!type) return Wrong(err, "unknown board type \"" + args[1] + "\"");
    const std::optional<int> param = board_type::FindParamByName(*type, args[2]);
    if (!param) return Wrong(err, "board type \"" + type->name + "\" has no parameter \"" + args[2] + "\"");
    return Stored(list.SetTypeLimit(type->index, *param, target.lower, target.upper), prompter);
}

int RunBoardLimits(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
                   std::ostream& out, std::ostream& err) {
    // RunLimits lets through two or five arguments here, so anything but five means showing.
    const bool setting = args.size() == 5;
    LimitTarget target;
    if (setting && !ReadNumbers(args[3], args[4], target, err)) return kExitUsage;
    const std::string& slotText = args[1];
    std::istringstream slotIn(slotText);
    int slot = 0;
    // An empty text passes the digit test but fails the extraction, as does a number beyond int.
    // Leading zeros are accepted: "007" is slot 7.
    if (slotText.find_first_not_of("0123456789") != std::string::npos || !(slotIn >> slot) || !slotIn.eof())
        return Wrong(err, "not a slot number: \"" + slotText + "\"");

    // Showing opens the station read-only, in step with main, which takes the writer lock for
    // limits only when values are being set.
    NodeList list(station, prompter, setting ? NodeList::Access::FilesOnly : NodeList::Access::ReadOnly);
    if (!list.CatalogueLoaded()) return kExitError;
    const std::optional<int> id = list.FindUnitByName(args[0]);
    if (!id) return Wrong(err, "unknown unit \"" + args[0] + "\"");
    const board_type::BoardType& type = list.GetBoardTypeBySlot(*id, slot);
    // A type without parameters is taken to mean that the slot holds no board.
    if (type.params.empty()) return Wrong(err, "unit \"" + args[0] + "\" has no board in slot " + slotText);

    if (setting) {
        const std::optional<int> param = board_type::FindParamByName(type, args[2]);
        if (!param) return Wrong(err, "the board in slot " + slotText + " has no parameter \"" + args[2] + "\"");
        return Stored(list.SetBound(*id, slot, *param, target.lower, target.upper), prompter);
    }
    const Limits limits = list.GetBounds(*id, slot);
    for (size_t i = 0; i < type.params.size(); ++i) {
        // The limits may be fewer than the type's parameters. With three parameters and two stored
        // pairs, the third line shows 0 and 0 instead of reading past the end.
        const LimitPair pair = i < limits.size() ? limits[i] : LimitPair{0, 0};
        out << type.params[i].name << "\t" << type.params[i].label << "\t" << LimitNumber(pair.first) << "\t"
            << LimitNumber(pair.second) << "\n";
    }
    out.flush();
    return kExitOk;
}

}  // namespace

int RunLimits(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
              std::ostream& out, std::ostream& err) {
    if (!args.empty() && args[0] == "--type") {
        if (args.size() != 5) return Wrong(err, "usage: limits --type TYPE PARAM LOWER UPPER");
        return RunTypeLimit(station, args, prompter, err);
    }
    if (args.size() != 2 && args.size() != 5) return Wrong(err, "usage: limits UNIT SLOT [PARAM LOWER UPPER]");
    return RunBoardLimits(station, args, prompter, out, err);
}

}  // namespace kestal
