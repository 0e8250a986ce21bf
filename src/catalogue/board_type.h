#pragma once
// The board catalogue: which board types exist, under which names units report them, and which
// parameters each carries. Loaded from data/boards.json (JSON array of board-type objects) once per
// node list; the node list owns it and hands it by reference to the unit table and the store, which
// hold pointers to its types. So a loaded catalogue never changes and its elements never move. There
// is no process-wide catalogue: every lookup names the catalogue it searches.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestal {
class Prompter;
}

namespace kestal::board_type {

// One parameter of a board type.
struct BoardParam {
    std::string oid;          // OID tail after "<base>.<slot>", begins with a dot; unused for sfp types
    std::string name;         // data-source name in the board's database; "sq..." marks a quality value
    std::string label;        // caption shown to the operator
    std::string fun;          // kept, not interpreted
    std::string source_type;  // RRDtool data-source type; "DDERIVE" is stored as an integer
    std::string unit;         // kept, not interpreted
    std::optional<double> rule;  // divisor of the raw value, absent for null
};

// One board type of the catalogue.
struct BoardType {
    std::string name;
    int32_t index = 0;
    bool sfp = false;  // readings come from the two optical-module pages (ten values)
    // A graph of one parameter names it by its label, not its data-source name: for the station's own
    // figures, whose data-source names are not the operator's words.
    bool labelLegends = false;
    std::vector<std::string> board_names;
    std::vector<BoardParam> params;
};

using Catalogue = std::vector<BoardType>;

// The result of reading a catalogue file: the types, or an error sentence naming what is wrong
// (types empty then; no part of a malformed file is used).
struct CatalogueFile {
    Catalogue types;
    std::string error;
};

// Reads and converts one catalogue file. Strict: every key is required ("rule" may be null), types
// must match, "index" must be an exact 32-bit integer (7.0 is 7, 7.5 is an error).
CatalogueFile ReadBoardsFile(const std::filesystem::path& path);

// The first type, in catalogue order, whose board_names holds `reportedName` byte for byte.
const BoardType* FindBoardTypeByName(const Catalogue& catalogue, std::string_view reportedName);

// The message shown when the catalogue file is missing.
inline constexpr const char* kCatalogueMissingText =
    "Не найден файл boards.json с параметрами плат! Проверьте целостность файлов";

// Loads <dataFolder>/boards.json (the node list's LoadBoards). A missing file: the missing-catalogue
// message. A file that exists but cannot be read as a catalogue: a message naming the file and the
// fault. Both through `prompter` with the caption "Message"; then nullopt, so the station goes on as
// with an empty catalogue. A catalogue (an empty array included) when it was loaded.
std::optional<Catalogue> LoadCatalogue(const std::filesystem::path& dataFolder, Prompter& prompter);

// A type without name and parameters: what a slot without a board has.
const BoardType& EmptyBoardType();

// The first type of the catalogue with this index, or null.
const BoardType* FindBoardTypeByIndex(const Catalogue& catalogue, int32_t index);

// The position of the type's parameter with this name, or nullopt.
std::optional<int> FindParamByName(const BoardType& type, const std::string& name);

// The indexes of the catalogue's types, in file order.
std::vector<int32_t> TypeIndexes(const Catalogue& catalogue);

// The parameter count of a type index (the last type with that index wins); 0 if unknown.
int ParamCount(const Catalogue& catalogue, int32_t index);

}  // namespace kestal::board_type
