/*
 * Turns boards.json into a catalogue held in memory and answers lookups on it. The text becomes a
 * JSON tree, which the converters walk from the outside in: array, board type, parameter. A helper
 * that meets a wrong value throws a Fault with its place, and ReadBoardsFile turns that into the
 * error string of its result. The lookups are linear scans; the pointers they return lead into the
 * caller's catalogue and hold only while its elements stay put.
 */
#include "catalogue/board_type.h"

#include <boost/json.hpp>

#include <cmath>
#include <limits>

#include "platform/prompter.h"
#include "platform/text_file.h"

namespace kestal::board_type {

namespace json = boost::json;

namespace {

// A fault in the file: conversion stops at the first one.
struct Fault {
    std::string text;
};

// Where in the file a value lies, for the operator: "тип платы № 3, параметр № 5".
std::string Place(size_t typeNo, const char* part = nullptr, size_t partNo = 0) {
    std::string place = "тип платы № " + std::to_string(typeNo + 1);
    if (part) place += std::string(", ") + part + " № " + std::to_string(partNo + 1);
    return place;
}

// The reference leads into the parsed tree, so it is good only while the root value in
// ReadBoardsFile lives. A key that holds null counts as present here, which RuleAt relies on.
const json::value& Required(const json::object& object, const char* key, const std::string& place) {
    const json::value* value = object.if_contains(key);
    if (!value) throw Fault{place + ": нет ключа \"" + key + "\""};
    return *value;
}

[[noreturn]] void WrongType(const char* key, const char* expected, const std::string& place) {
    throw Fault{place + ": значение ключа \"" + key + "\" должно быть " + expected};
}

std::string StringAt(const json::object& object, const char* key, const std::string& place) {
    const json::string* text = Required(object, key, place).if_string();
    if (!text) WrongType(key, "строкой", place);
    return std::string(text->data(), text->size());
}

const json::array& ArrayAt(const json::object& object, const char* key, const std::string& place) {
    const json::array* array = Required(object, key, place).if_array();
    if (!array) WrongType(key, "массивом", place);
    return *array;
}

bool BoolAt(const json::object& object, const char* key, const std::string& place) {
    const bool* flag = Required(object, key, place).if_bool();
    if (!flag) WrongType(key, "true или false", place);
    return *flag;
}

// A JSON number whose value is an exact 32-bit signed integer: 7 and 7.0 are 7; 7.5 and 2^31 are not.
int32_t IndexAt(const json::object& object, const char* key, const std::string& place) {
    const json::value& value = Required(object, key, place);
    constexpr int64_t lowest = std::numeric_limits<int32_t>::min();
    constexpr int64_t highest = std::numeric_limits<int32_t>::max();
    // The parser stores 7 as int64 and 7.0 as double, hence a branch for each kind of number.
    // 2147483648 arrives as int64, fails the range test, matches no other kind and falls through
    // to WrongType.
    if (const int64_t* whole = value.if_int64(); whole && *whole >= lowest && *whole <= highest)
        return static_cast<int32_t>(*whole);
    if (const uint64_t* whole = value.if_uint64(); whole && *whole <= uint64_t(highest))
        return static_cast<int32_t>(*whole);
    // The range is tested before the cast, since converting a double that does not fit int32_t is
    // undefined. 7.5 is turned away because trunc gives 7.
    if (const double* real = value.if_double();
        real && std::trunc(*real) == *real && *real >= double(lowest) && *real <= double(highest))
        return static_cast<int32_t>(*real);
    WrongType(key, "целым числом от -2147483648 до 2147483647", place);
}

std::optional<double> RuleAt(const json::object& object, const char* key, const std::string& place) {
    const json::value& value = Required(object, key, place);
    if (value.is_null()) return std::nullopt;
    if (!value.is_number()) WrongType(key, "числом или null", place);
    return value.to_number<double>();
}

const json::object& ObjectOf(const json::value& value, const std::string& place) {
    const json::object* object = value.if_object();
    if (!object) throw Fault{place + ": ожидается объект"};
    return *object;
}

BoardParam ConvertParam(const json::value& value, const std::string& place) {
    const json::object& object = ObjectOf(value, place);
    BoardParam param;
    param.oid = StringAt(object, "oid", place);
    param.name = StringAt(object, "name", place);
    param.label = StringAt(object, "label", place);
    param.fun = StringAt(object, "fun", place);
    param.source_type = StringAt(object, "source_type", place);
    param.unit = StringAt(object, "unit", place);
    param.rule = RuleAt(object, "rule", place);
    return param;
}

// Keys are read in a fixed order, so of several faults in one type the first in this order is
// reported, wherever it stands in the file. labelLegends is not read and keeps its default, false.
BoardType ConvertType(const json::value& value, size_t typeNo) {
    const std::string place = Place(typeNo);
    const json::object& object = ObjectOf(value, place);
    BoardType type;
    type.name = StringAt(object, "name", place);
    type.index = IndexAt(object, "index", place);
    type.sfp = BoolAt(object, "sfp", place);
    const json::array& params = ArrayAt(object, "params", place);
    for (size_t i = 0; i < params.size(); ++i)
        type.params.push_back(ConvertParam(params[i], Place(typeNo, "параметр", i)));
    const json::array& names = ArrayAt(object, "board_names", place);
    for (size_t i = 0; i < names.size(); ++i) {
        const json::string* name = names[i].if_string();
        if (!name) throw Fault{Place(typeNo, "имя платы", i) + ": ожидается строка"};
        type.board_names.emplace_back(name->data(), name->size());
    }
    return type;
}

// Line and column (from 1) of a byte offset, for a syntax error.
std::string LineAndColumn(const std::string& text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "строка " + std::to_string(line) + ", позиция " + std::to_string(column);
}

json::value Parse(const std::string& text) {
    json::stream_parser parser;
    boost::system::error_code ec;
    size_t used = parser.write_some(text.data(), text.size(), ec);
    // Text that breaks off inside a value gives no error until finish is called; the position
    // reported is then the end of the text.
    if (!ec) parser.finish(ec);
    if (ec) {
        throw Fault{LineAndColumn(text, used) + ": это не текст JSON (" + ec.message() + ")"};
    }
    return parser.release();
}

}  // namespace

// LoadCatalogue tells success from failure by the error string alone, so each failing path must
// fill it. An empty array is a success with no types.
CatalogueFile ReadBoardsFile(const std::filesystem::path& path) {
    const std::optional<std::string> read = ReadWholeFile(path);
    if (!read) return {{}, "файл не удалось прочитать"};
    const std::string& text = *read;
    try {
        const json::value root = Parse(text);
        const json::array* types = root.if_array();
        if (!types) throw Fault{"верхний уровень файла должен быть массивом"};
        // Filled as a local, so a fault in the tenth type discards the nine already converted.
        Catalogue catalogue;
        catalogue.reserve(types->size());
        for (size_t i = 0; i < types->size(); ++i) catalogue.push_back(ConvertType((*types)[i], i));
        return {std::move(catalogue), {}};
    } catch (const Fault& fault) {
        return {{}, fault.text};
    } catch (const std::exception& error) {  // allocation failure on an absurd file
        return {{}, error.what()};
    }
}

const BoardType* FindBoardTypeByName(const Catalogue& catalogue, std::string_view reportedName) {
    for (const BoardType& type : catalogue) {
        for (const std::string& name : type.board_names) {
            if (name == reportedName) return &type;
        }
    }
    return nullptr;
}

// One shared object, built on the first call and kept until the program ends, so its address may
// be stored. Its index is 0, a value that a catalogue type may also have.
const BoardType& EmptyBoardType() {
    static const BoardType empty;
    return empty;
}

const BoardType* FindBoardTypeByIndex(const Catalogue& catalogue, int32_t index) {
    for (const BoardType& type : catalogue) {
        if (type.index == index) return &type;
    }
    return nullptr;
}

// Position 0 is a valid answer, so callers must test the optional itself and not the number in it.
std::optional<int> FindParamByName(const BoardType& type, const std::string& name) {
    for (size_t i = 0; i < type.params.size(); ++i) {
        if (type.params[i].name == name) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::vector<int32_t> TypeIndexes(const Catalogue& catalogue) {
    std::vector<int32_t> indexes;
    indexes.reserve(catalogue.size());
    for (const BoardType& type : catalogue) indexes.push_back(type.index);
    return indexes;
}

// Scans from the end, unlike FindBoardTypeByIndex. If two types share index 3, the earlier with 4
// parameters and the later with 6, this returns 6 while FindBoardTypeByIndex returns the type with
// 4.
int ParamCount(const Catalogue& catalogue, int32_t index) {
    for (auto type = catalogue.rbegin(); type != catalogue.rend(); ++type) {
        if (type->index == index) return static_cast<int>(type->params.size());
    }
    return 0;
}

std::optional<Catalogue> LoadCatalogue(const std::filesystem::path& dataFolder, Prompter& prompter) {
    const std::filesystem::path path = dataFolder / "boards.json";
    std::error_code ec;
    // This overload reports trouble through ec instead of throwing. A path that cannot be examined
    // gives false and so is reported as missing.
    if (!std::filesystem::exists(path, ec)) {
        prompter.Show(kCatalogueMissingText, kCaptionMessage);
        return std::nullopt;
    }
    CatalogueFile file = ReadBoardsFile(path);
    if (!file.error.empty()) {
        prompter.Show("Файл boards.json с параметрами плат повреждён и не загружен!\n" + path.string() +
                          "\n" + file.error + "\nПроверьте целостность файлов",
                      kCaptionMessage);
        return std::nullopt;
    }
    // The move hands over the vector's storage, so the types are not copied.
    return std::move(file.types);
}

}  // namespace kestal::board_type
