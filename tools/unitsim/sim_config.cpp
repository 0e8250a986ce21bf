/*
 * Turns the configuration text into a list of units, each with its complete object tree, or into
 * one error message with a line number. Parser reads line by line and gathers a unit's settings in
 * a Section; the next header or the end of the text closes it, and BuildTree then creates the
 * objects. Simple settings go through the table kUnitOptions and module options through
 * kModuleOptions, while keys that take a slot or an OID have functions of their own. Reading stops
 * at the first error, and nothing parsed up to then is returned.
 */
#include "sim_config.h"

#include <arpa/inet.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <set>
#include <sstream>

#include "module_page.h"

namespace kestal::unitsim {
namespace {

// Slot status objects exist for slots 1 to 25 only, although board, param and module lines accept
// slots up to 255.
constexpr int kSlotCount = 25;
const Oid kSysDescr = {1, 3, 6, 1, 2, 1, 1, 1, 0};
const Oid kSysObjectId = {1, 3, 6, 1, 2, 1, 1, 2, 0};

// Blanks around a line or a value; '\r' too, so that a file with CRLF line ends reads the same.
std::string_view Trim(std::string_view s) {
    return boost::algorithm::trim_copy_if(s, boost::algorithm::is_any_of(" \t\r"));
}

std::vector<std::string> Words(std::string_view s) {
    std::vector<std::string> words;
    std::istringstream in{std::string(s)};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

template <typename T>
std::optional<T> Number(std::string_view text) {
    T value{};
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (!text.empty() && text.front() == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole text must be used up: "12x" is refused, as are an empty text, a number too large
    // for T and a minus sign for an unsigned T.
    if (ec != std::errc() || ptr != last || first == last) return std::nullopt;
    return value;
}

std::optional<double> Real(std::string_view text) {
    // strtod needs a terminated string, which a view does not promise.
    std::string copy(text);
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(copy.c_str(), &end);
    // errno catches values outside the range of double. Words such as "nan" and "inf" do pass, so
    // range checks on the result have to cope with them.
    if (errno != 0 || end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Text with optional surrounding double quotes; inside quotes \\, \" and \xNN are escapes.
std::optional<std::string> Text(std::string_view text) {
    // Text without the pair of quotes is taken literally, backslashes included.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
    text = text.substr(1, text.size() - 2);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash as the last character inside the quotes has nothing to escape.
        if (i + 1 >= text.size()) return std::nullopt;
        char e = text[++i];
        if (e == '\\' || e == '"') {
            // i stands on the 'x', so two more characters must follow. In \x41 the digits give 4 *
            // 16 + 1 = 65, the letter A.
            out += e;
        } else if (e == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                   HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Reads a value as written in param and object lines: a bare word for null and the exception
// types, a plain number, or TAG:BODY. Tags are case-sensitive: "c" is a 32-bit counter and "C" a
// 64-bit one. Returns nullopt for an unknown tag or a body that does not fit its type.
std::optional<Value> ParseValue(std::string_view text) {
    Value v;
    if (text == "null") {
        v.type = ASN_NULL;
        return v;
    }
    if (text == "noSuchObject" || text == "noSuchInstance" || text == "endOfMibView") {
        v.type = text == "noSuchObject"     ? SNMP_NOSUCHOBJECT
                 : text == "noSuchInstance" ? SNMP_NOSUCHINSTANCE
                                            : SNMP_ENDOFMIBVIEW;
        return v;
    }
    // A number without a tag is tried before the search for a colon. Here and under the tag "i"
    // the type stays as Value's default sets it.
    if (auto n = Number<long>(text)) {
        v.integer = *n;
        return v;
    }
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view tag = text.substr(0, colon);
    std::string_view body = text.substr(colon + 1);
    if (tag == "i") {
        auto n = Number<int32_t>(body);
        if (!n) return std::nullopt;
        v.integer = *n;
    } else if (tag == "u" || tag == "c" || tag == "t") {
        auto n = Number<uint32_t>(body);
        if (!n) return std::nullopt;
        v.type = tag == "u" ? ASN_GAUGE : tag == "c" ? ASN_COUNTER : ASN_TIMETICKS;
        v.unsignedValue = *n;
    } else if (tag == "C") {
        auto n = Number<uint64_t>(body);
        if (!n) return std::nullopt;
        v.type = ASN_COUNTER64;
        // The 64-bit counter is kept as two 32-bit halves: 4294967298 becomes high 1 and low 2.
        v.high = static_cast<unsigned long>(*n >> 32);
        v.unsignedValue = static_cast<unsigned long>(*n & 0xFFFFFFFFu);
    } else if (tag == "s") {
        auto s = Text(body);
        if (!s) return std::nullopt;
        v.type = ASN_OCTET_STR;
        v.bytes = *s;
    } else if (tag == "x") {
        // Two digits make a byte, so an odd count is refused. An empty body is accepted and gives
        // an empty string.
        if (body.size() % 2 != 0) return std::nullopt;
        v.type = ASN_OCTET_STR;
        for (size_t i = 0; i < body.size(); i += 2) {
            int hi = HexDigit(body[i]), lo = HexDigit(body[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            v.bytes += static_cast<char>(hi * 16 + lo);
        }
    } else if (tag == "big") {
        // A filler string given by its length alone: "big:3" yields "AAA".
        auto n = Number<size_t>(body);
        if (!n || *n > 65000) return std::nullopt;
        v.type = ASN_OCTET_STR;
        v.bytes.assign(*n, 'A');
    } else if (tag == "o") {
        auto id = ParseOid(body);
        if (!id) return std::nullopt;
        v.type = ASN_OBJECT_ID;
        v.objectId = *id;
    } else if (tag == "a") {
        in_addr addr{};
        if (inet_pton(AF_INET, std::string(body).c_str(), &addr) != 1) return std::nullopt;
        v.type = ASN_IPADDRESS;
        v.bytes.assign(reinterpret_cast<const char*>(&addr), 4);
    } else {
        return std::nullopt;
    }
    return v;
}

Value OctetString(std::string bytes) {
    Value v;
    v.type = ASN_OCTET_STR;
    v.bytes = std::move(bytes);
    return v;
}

// "yes", "no", "after N" (requests), "signal K" (the K-th SIGUSR1, K >= 1).
std::optional<Trigger> ParseTrigger(const std::vector<std::string>& w, size_t from) {
    // The caller must keep `from` within the size of w, or the subtraction wraps. Zero words left
    // match none of the forms and give nullopt.
    size_t n = w.size() - from;
    if (n == 1 && w[from] == "yes") return Trigger{Trigger::Kind::Always, 0};
    if (n == 1 && w[from] == "no") return Trigger{Trigger::Kind::Never, 0};
    if (n == 2 && w[from] == "after") {
        // A count of 0 is allowed and is reached before the first request.
        if (auto c = Number<uint64_t>(w[from + 1])) return Trigger{Trigger::Kind::AfterRequests, *c};
    }
    if (n == 2 && w[from] == "signal") {
        if (auto c = Number<uint64_t>(w[from + 1]); c && *c >= 1) return Trigger{Trigger::Kind::AtSignal, *c};
    }
    return std::nullopt;
}

// A param line waiting for the end of its section; tail is what follows the slot number in the
// OID.
struct ParamEntry {
    int slot;
    Oid tail;
    Value value;
};

// The page is already encoded when it is stored here, so errors in its values have been reported
// by then.
struct ModuleEntry {
    int slot;
    int module;
    std::string page;
};

// Overrides name a full OID and are applied after the generated objects, in file order.
struct ObjectOverride {
    Oid id;
    std::optional<Value> value;  // none: remove the object
};

// Everything of one section, gathered until the section ends and the tree can be built.
struct Section {
    UnitConfig unit;
    std::string description;
    bool upTimePresent = true;
    std::vector<ParamEntry> params;
    std::vector<ModuleEntry> modules;
    std::vector<ObjectOverride> overrides;
};

Oid Concat(const Oid& base, std::initializer_list<oid> tail) {
    Oid id = base;
    id.insert(id.end(), tail);
    return id;
}

// Creates the unit's objects from the gathered section. Later steps overwrite earlier ones at the
// same OID: params replace slot status and board names, modules replace params, and overrides come
// last. With model 7, a param ".5.0" in slot 3 lands at kEnterpriseRoot followed by 7.4.3.5.0.
void BuildTree(Section& s) {
    UnitConfig& u = s.unit;
    Oid unitRoot = Concat(kEnterpriseRoot, {static_cast<oid>(u.model)});
    Oid base = Concat(unitRoot, {4});
    std::string description =
        s.description.empty() ? "simulated unit, model " + std::to_string(u.model) : s.description;

    u.objects[kSysDescr] = Object{Object::Kind::Static, OctetString(description), 0};
    Value sysObjectId;
    sysObjectId.type = ASN_OBJECT_ID;
    // sysObjectID points at the same root the unit's own objects hang from, so both follow the
    // model number.
    sysObjectId.objectId = unitRoot;
    u.objects[kSysObjectId] = Object{Object::Kind::Static, sysObjectId, 0};
    if (s.upTimePresent) u.objects[kSysUpTime] = Object{Object::Kind::UpTime, {}, 0};
    u.objects[Concat(unitRoot, {1, 0})] = Object{Object::Kind::Static, OctetString(description), 0};
    if (u.slotStatus) {
        for (int slot = 1; slot <= kSlotCount; ++slot)
            u.objects[Concat(base, {static_cast<oid>(slot), 1, 0})] = Object{Object::Kind::SlotStatus, {}, slot};
    }
    // The slot number an object is tied to, or 0 when the slot has no board. The lookup runs once
    // the section is complete, so a param or module line may stand above its board line.
    auto boardOf = [&](int slot) {
        for (const BoardEntry& b : u.boards)
            if (b.slot == slot) return slot;
        return 0;
    };
    for (const BoardEntry& b : u.boards)
        u.objects[Concat(base, {static_cast<oid>(b.slot), 2, 0})] =
            Object{Object::Kind::Static, OctetString(b.name), b.slot};
    for (const ParamEntry& p : s.params) {
        Oid id = Concat(base, {static_cast<oid>(p.slot)});
        id.insert(id.end(), p.tail.begin(), p.tail.end());
        u.objects[id] = Object{Object::Kind::Static, p.value, boardOf(p.slot)};
    }
    for (const ModuleEntry& m : s.modules) {
        // Module 1 is served under leaf 21 and module 2 under leaf 23.
        oid leaf = m.module == 1 ? 21 : 23;
        u.objects[Concat(base, {static_cast<oid>(m.slot), leaf, 0})] =
            Object{Object::Kind::Static, OctetString(m.page), boardOf(m.slot)};
    }
    for (const ObjectOverride& o : s.overrides) {
        if (o.value)
            u.objects[o.id] = Object{Object::Kind::Static, *o.value, 0};
        else
            u.objects.erase(o.id);
    }
}

// The row of `table` for `key`, or null.
template <typename Row, size_t N>
const Row* FindKey(const Row (&table)[N], std::string_view key) {
    for (const Row& row : table)
        if (row.key == key) return &row;
    return nullptr;
}

// How the value of a module option is read.
enum class NumberKind {
    Size,     // 0 to 65000
    Integer,  // int
    Real,     // anything strtod reads
};

// A double carries every kind: the sizes and ints all fit one exactly.
std::optional<double> ReadModuleValue(NumberKind kind, std::string_view text) {
    switch (kind) {
    case NumberKind::Size:
        // Reading as unsigned refuses negative sizes before the upper limit is tested.
        if (auto n = Number<unsigned>(text); n && *n <= 65000) return *n;
        return std::nullopt;
    case NumberKind::Integer: return Number<int>(text);
    case NumberKind::Real: return Real(text);
    }
    return std::nullopt;
}

// Describes a key=value option of a module line. The setters capture nothing, so they convert to
// plain function pointers and the table can be constexpr.
struct ModuleOption {
    std::string_view key;
    NumberKind kind;
    void (*set)(ModuleValues& values, double value);
};

// A new option needs only a row here. Casts from double are exact for Size and Integer rows
// because ReadModuleValue has already limited the range.
constexpr ModuleOption kModuleOptions[] = {
    {"temp", NumberKind::Real, [](ModuleValues& m, double v) { m.temperature = v; }},
    {"vcc", NumberKind::Real, [](ModuleValues& m, double v) { m.voltage = v; }},
    {"bias", NumberKind::Real, [](ModuleValues& m, double v) { m.bias = v; }},
    {"tx", NumberKind::Real, [](ModuleValues& m, double v) { m.txPower = v; }},
    {"rx", NumberKind::Real, [](ModuleValues& m, double v) { m.rxPower = v; }},
    {"temp_slope", NumberKind::Real, [](ModuleValues& m, double v) { m.temperatureSlope = v; }},
    {"vcc_slope", NumberKind::Real, [](ModuleValues& m, double v) { m.voltageSlope = v; }},
    {"bias_slope", NumberKind::Real, [](ModuleValues& m, double v) { m.biasSlope = v; }},
    {"tx_slope", NumberKind::Real, [](ModuleValues& m, double v) { m.txSlope = v; }},
    {"temp_offset", NumberKind::Integer, [](ModuleValues& m, double v) { m.temperatureOffset = static_cast<int>(v); }},
    {"vcc_offset", NumberKind::Integer, [](ModuleValues& m, double v) { m.voltageOffset = static_cast<int>(v); }},
    {"bias_offset", NumberKind::Integer, [](ModuleValues& m, double v) { m.biasOffset = static_cast<int>(v); }},
    {"tx_offset", NumberKind::Integer, [](ModuleValues& m, double v) { m.txOffset = static_cast<int>(v); }},
    // The coefficients are stored from C4 down to C0.
    {"rx_c4", NumberKind::Real, [](ModuleValues& m, double v) { m.rxCoefficients[0] = static_cast<float>(v); }},
    {"rx_c3", NumberKind::Real, [](ModuleValues& m, double v) { m.rxCoefficients[1] = static_cast<float>(v); }},
    {"rx_c2", NumberKind::Real, [](ModuleValues& m, double v) { m.rxCoefficients[2] = static_cast<float>(v); }},
    {"rx_c1", NumberKind::Real, [](ModuleValues& m, double v) { m.rxCoefficients[3] = static_cast<float>(v); }},
    {"rx_c0", NumberKind::Real, [](ModuleValues& m, double v) { m.rxCoefficients[4] = static_cast<float>(v); }},
    {"rx_raw", NumberKind::Size, [](ModuleValues& m, double v) { m.rxRaw = static_cast<unsigned>(v); }},
    {"length", NumberKind::Size, [](ModuleValues& m, double v) { m.length = static_cast<size_t>(v); }},
};

// One word of a module's options: `bad_checksum` or `key=value`.
std::optional<std::string> ParseModuleWord(const std::string& word, ModuleValues& values) {
    if (word == "bad_checksum") {
        values.badChecksum = true;
        return std::nullopt;
    }
    size_t eq = word.find('=');
    if (eq == std::string::npos) return "unknown module option '" + word + "'";
    std::string key = word.substr(0, eq);
    // May be null; the value is still read first, and the unknown key is reported after that.
    const ModuleOption* option = FindKey(kModuleOptions, key);
    // The value is checked before the key: an unknown key's value is read as its name suggests, so a
    // misspelt key with a bad value is reported for the value.
    NumberKind kind = NumberKind::Real;
    if (option)
        kind = option->kind;
    else if (key.ends_with("_offset"))
        kind = NumberKind::Integer;
    // "tmp_offset=1.5" is reported as a bad integer, "tmp_offset=1" as an unknown option. An empty
    // value after '=' is refused as a bad number.
    std::optional<double> value = ReadModuleValue(kind, std::string_view(word).substr(eq + 1));
    if (!value) return (kind == NumberKind::Integer ? "bad integer for " : "bad number for ") + key;
    if (!option) return "unknown module option '" + key + "'";
    option->set(values, *value);
    return std::nullopt;
}

std::optional<std::string> ParseModule(std::string_view text, ModuleValues& values) {
    // Words apply from left to right, so a repeated option keeps its last value. No words at all
    // leave the defaults.
    for (const std::string& word : Words(text))
        if (auto error = ParseModuleWord(word, values)) return error;
    return std::nullopt;
}

// Stores a value that could be read; otherwise returns `bad`, the message for the line.
template <typename T, typename Field>
std::string_view Store(const std::optional<T>& value, Field& field, std::string_view bad) {
    // The field is untouched when the value could not be read. An empty result means success, as
    // in the setters of UnitOption.
    if (!value) return bad;
    field = *value;
    return {};
}

std::optional<int> NonNegative(std::string_view text) {
    auto n = Number<int>(text);
    if (n && *n < 0) return std::nullopt;
    return n;
}

std::optional<bool> YesNo(std::string_view text) {
    if (text == "yes") return true;
    if (text == "no") return false;
    return std::nullopt;
}

std::string_view SetUpTime(Section& s, std::string_view value) {
    std::vector<std::string> w = Words(value);
    if (w.size() == 1 && w[0] == "absent") {
        s.upTimePresent = false;
        return {};
    }
    // An empty value must not reach w[0]; it ends in the error message like an unreadable number.
    auto t = w.empty() ? std::nullopt : Number<uint32_t>(w[0]);
    if (!t || w.size() > 2 || (w.size() == 2 && w[1] != "frozen"))
        return "uptime is hundredths of a second (0 to 4294967295), optionally 'frozen', or 'absent'";
    // Stored only after the whole line has been checked; "12345 frozen" sets the start value and
    // the flag together.
    s.unit.upTimeAtStart = *t;
    s.unit.upTimeFrozen = w.size() == 2;
    return {};
}

std::string_view SetSilent(Section& s, std::string_view value) {
    std::vector<std::string> w = Words(value);
    // "until" takes the first word, so the trigger begins at the second.
    bool until = !w.empty() && w[0] == "until";
    auto t = ParseTrigger(w, until ? 1 : 0);
    if (!t) return "silent is yes, no, after N, signal K, until after N or until signal K";
    if (until) {
        // The "until" form starts the silence at once, overwriting an earlier start. The other
        // form leaves silentUntil alone, so "until signal 2" followed by a line with "signal 1"
        // stores both ends of a window.
        s.unit.silentFrom = {Trigger::Kind::Always, 0};
        s.unit.silentUntil = *t;
    } else {
        s.unit.silentFrom = *t;
    }
    return {};
}

std::string_view SetHugeStrings(Section& s, std::string_view value) {
    // Read as size_t first, so that an unreadable number and one above the limit get different
    // messages.
    auto n = Number<size_t>(value);
    if (!n) return "bad value for huge_strings (byte count)";
    if (*n > 65000) return "huge_strings is at most 65000 bytes";
    s.unit.hugeStrings = *n;
    return {};
}

// A unit line with nothing between the key and '='. `set` takes the value into the section and returns
// the message for a value it cannot take, or an empty one.
struct UnitOption {
    std::string_view key;
    std::string_view (*set)(Section& s, std::string_view value);
    // The message for words between the key and '='; empty: "'KEY' takes no arguments before '='".
    std::string_view withArguments = {};
};

// Rows only parse and store; what the settings do is decided where UnitConfig is used. Values
// arrive trimmed, and the key is known to stand alone.
constexpr UnitOption kUnitOptions[] = {
    {"model",
     [](Section& s, std::string_view v) {
         return Store(Number<uint32_t>(v), s.unit.model, "bad value for model (0 to 4294967295)");
     }},
    {"community",
     [](Section& s, std::string_view v) { return Store(Text(v), s.unit.community, "bad escape in community"); }},
    {"description", [](Section& s, std::string_view v) { return Store(Text(v), s.description, "bad description"); },
     "bad description"},
    {"uptime", SetUpTime},
    {"slot_status",
     [](Section& s, std::string_view v) {
         return Store(YesNo(v), s.unit.slotStatus, "bad value for slot_status (yes or no)");
     }},
    {"delay_ms",
     [](Section& s, std::string_view v) {
         return Store(NonNegative(v), s.unit.delayMs, "bad value for delay_ms (milliseconds)");
     }},
    {"error_status",
     [](Section& s, std::string_view v) {
         return Store(Number<long>(v), s.unit.errorStatus, "bad value for error_status (number)");
     }},
    {"error_index",
     [](Section& s, std::string_view v) {
         return Store(Number<long>(v), s.unit.errorIndex, "bad value for error_index (number)");
     }},
    {"error_oid",
     [](Section& s, std::string_view v) {
         return Store(ParseOid(v), s.unit.errorOid, "error_oid must be a numeric OID");
     },
     "error_oid must be a numeric OID"},
    {"truncate_oids",
     [](Section& s, std::string_view v) {
         return Store(Number<size_t>(v), s.unit.truncateOids, "bad value for truncate_oids (sub-identifier count)");
     }},
    {"extra_bindings",
     [](Section& s, std::string_view v) {
         return Store(NonNegative(v), s.unit.extraBindings, "bad value for extra_bindings (count)");
     }},
    {"drop_bindings",
     [](Section& s, std::string_view v) {
         return Store(NonNegative(v), s.unit.dropBindings, "bad value for drop_bindings (count)");
     }},
    {"huge_strings", SetHugeStrings},
    {"silent", SetSilent},
};

// Holds the state of one pass over the text: the current line number, the open section if there is
// one, and the loopback addresses already used. It is good for a single Run, which moves the
// result out. Methods returning bool give false after Fail has set error_.
class Parser {
public:
    ParseResult Run(std::string_view text) {
        std::istringstream in{std::string(text)};
        std::string raw;
        while (std::getline(in, raw)) {
            ++line_;
            // The view points into raw and is valid until the next getline.
            std::string_view l = Trim(raw);
            if (l.empty() || l.front() == '#') continue;
            if (!Line(l)) return Failed();
        }
        // The last section has no header after it to close it.
        if (!EndSection()) return Failed();
        if (result_.config.units.empty() && error_.empty()) error_ = "no [unit ...] section";
        if (!error_.empty()) return Failed();
        return std::move(result_);
    }

private:
    ParseResult Failed() {
        // Starts from a fresh result so that a failed parse carries no half-read units.
        ParseResult r;
        r.error = "line " + std::to_string(line_) + ": " + error_;
        return r;
    }

    bool Fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    bool Line(std::string_view l) {
        if (l.front() == '[') return Header(l);
        // Splits at the first '=' only, since values contain the sign as well: "module 3 1 =
        // temp=30" has the value "temp=30".
        size_t eq = l.find('=');
        if (eq == std::string_view::npos) return Fail("expected 'key = value' or '[unit ADDRESS]'");
        std::vector<std::string> key = Words(l.substr(0, eq));
        std::string_view value = Trim(l.substr(eq + 1));
        if (key.empty()) return Fail("missing key before '='");
        // The port is shared by the units, so it must stand before the first header. Inside a
        // section "port" is reported as an unknown key.
        if (!section_) {
            if (key.size() == 1 && key[0] == "port") {
                auto p = Number<int>(value);
                if (!p || *p < 0 || *p > 65535) return Fail("port must be 0 to 65535");
                result_.config.port = *p;
                return true;
            }
            return Fail("'" + key[0] + "' outside a [unit ...] section");
        }
        return UnitLine(key, value);
    }

    bool Header(std::string_view l) {
        // A lone "[" fails here as well, so the length minus 2 below cannot wrap.
        if (l.back() != ']') return Fail("section header must end with ']'");
        std::vector<std::string> w = Words(l.substr(1, l.size() - 2));
        if (w.size() != 2 || w[0] != "unit") return Fail("expected [unit ADDRESS]");
        // The open section has to be finished before emplace replaces it below.
        if (!EndSection()) return false;
        in_addr addr{};
        if (inet_pton(AF_INET, w[1].c_str(), &addr) != 1) return Fail("'" + w[1] + "' is not an IPv4 address");
        if ((ntohl(addr.s_addr) >> 24) != 127) return Fail("address " + w[1] + " is not in 127.0.0.0/8");
        // Each unit binds its own address on the common port, so a duplicate would fail later in
        // bind. The set finds it here, with the line number.
        if (!addresses_.insert(ntohl(addr.s_addr)).second) return Fail("address " + w[1] + " given twice");
        section_.emplace();
        section_->unit.line = line_;
        section_->unit.address = w[1];
        return true;
    }

    bool EndSection() {
        if (!section_) return true;
        // Must run before the move, because it fills the objects of the unit being moved.
        BuildTree(*section_);
        result_.config.units.push_back(std::move(section_->unit));
        section_.reset();
        return true;
    }

    // The pointer leads into the boards vector and is invalid after the next board is added;
    // callers use it within the same line.
    BoardEntry* FindBoard(int slot) {
        for (BoardEntry& b : section_->unit.boards)
            if (b.slot == slot) return &b;
        return nullptr;
    }

    std::optional<int> Slot(const std::string& word) {
        auto s = Number<int>(word);
        if (!s || *s < 1 || *s > 255) return std::nullopt;
        return s;
    }

    // The keys that take words before '=' (a slot, an OID) have a function each; the others are options.
    bool UnitLine(const std::vector<std::string>& key, std::string_view value) {
        // Line has already refused an empty key, so the first word exists.
        const std::string& k = key[0];
        if (const UnitOption* option = FindKey(kUnitOptions, k)) return OptionLine(*option, key, value);
        if (k == "board") return BoardLine(key, value);
        if (k == "appear" || k == "vanish") return BoardChangeLine(key, value);
        if (k == "param") return ParamLine(key, value);
        if (k == "module") return ModuleLine(key, value);
        if (k == "object") return ObjectLine(key, value);
        return Fail("unknown key '" + k + "'");
    }

    bool OptionLine(const UnitOption& option, const std::vector<std::string>& key, std::string_view value) {
        // Options stand alone before '='. Those with a withArguments text use it here, the others
        // get the general message.
        if (key.size() != 1) {
            if (!option.withArguments.empty()) return Fail(std::string(option.withArguments));
            return Fail("'" + key[0] + "' takes no arguments before '='");
        }
        std::string_view bad = option.set(*section_, value);
        if (!bad.empty()) return Fail(std::string(bad));
        return true;
    }

    // board SLOT = NAME
    bool BoardLine(const std::vector<std::string>& key, std::string_view value) {
        std::optional<int> slot = key.size() == 2 ? Slot(key[1]) : std::nullopt;
        if (!slot) return Fail("expected 'board SLOT = NAME' with SLOT 1 to 255");
        // One board per slot, so that appear and vanish lines find a single target.
        if (FindBoard(*slot)) return Fail("slot " + key[1] + " already has a board");
        auto name = Text(value);
        if (!name) return Fail("bad escape in board name");
        section_->unit.boards.push_back(BoardEntry{*slot, *name});
        return true;
    }

    // appear SLOT = TRIGGER, vanish SLOT = TRIGGER
    bool BoardChangeLine(const std::vector<std::string>& key, std::string_view value) {
        const std::string& k = key[0];
        std::optional<int> slot = key.size() == 2 ? Slot(key[1]) : std::nullopt;
        // The board line must come before its appear and vanish lines, since the trigger is
        // written straight into the board entry.
        BoardEntry* b = slot ? FindBoard(*slot) : nullptr;
        if (!b) return Fail("'" + k + "' needs a slot whose board is given above");
        auto t = ParseTrigger(Words(value), 0);
        if (!t) return Fail(k + " is yes, no, after N or signal K");
        (k == "appear" ? b->appear : b->vanish) = *t;
        return true;
    }

    // param SLOT .TAIL = VALUE
    bool ParamLine(const std::vector<std::string>& key, std::string_view value) {
        std::optional<int> slot = key.size() == 3 ? Slot(key[1]) : std::nullopt;
        // The leading dot is required here although ParseOid can do without it; "param 3 5.0 = 1"
        // is refused.
        std::optional<Oid> tail = key.size() == 3 && key[2].starts_with('.') ? ParseOid(key[2]) : std::nullopt;
        if (!slot || !tail) return Fail("expected 'param SLOT .TAIL = VALUE'");
        auto v = ParseValue(value);
        if (!v) return Fail("bad value '" + std::string(value) + "'");
        section_->params.push_back(ParamEntry{*slot, *tail, *v});
        return true;
    }

    // module SLOT 1|2 = OPTIONS
    bool ModuleLine(const std::vector<std::string>& key, std::string_view value) {
        std::optional<int> slot = key.size() == 3 ? Slot(key[1]) : std::nullopt;
        // A slot that was read implies three words, so key[2] may be looked at.
        if (!slot || (key[2] != "1" && key[2] != "2")) return Fail("expected 'module SLOT 1|2 = ...'");
        ModuleValues values;
        if (auto err = ParseModule(value, values)) return Fail(*err);
        // Encoded while the line is being read, so that a value the page cannot hold is reported
        // with this line's number.
        ModulePage page = BuildModulePage(values);
        if (!page.error.empty()) return Fail(page.error);
        section_->modules.push_back(ModuleEntry{*slot, key[2] == "1" ? 1 : 2, page.bytes});
        return true;
    }

    // object OID = VALUE, object OID = absent
    bool ObjectLine(const std::vector<std::string>& key, std::string_view value) {
        std::optional<Oid> id = key.size() == 2 ? ParseOid(key[1]) : std::nullopt;
        if (!id) return Fail("expected 'object OID = VALUE|absent'");
        // Checked before ParseValue, which does not know this word. The missing value makes
        // BuildTree remove the object.
        if (value == "absent") {
            section_->overrides.push_back({*id, std::nullopt});
            return true;
        }
        auto v = ParseValue(value);
        if (!v) return Fail("bad value '" + std::string(value) + "'");
        section_->overrides.push_back({*id, *v});
        return true;
    }

    int line_ = 0;
    std::string error_;
    ParseResult result_;
    std::optional<Section> section_;
    std::set<uint32_t> addresses_;
};

}  // namespace

bool Trigger::Reached(uint64_t requestsBefore, uint64_t signals) const {
    switch (kind) {
    case Kind::Never: return false;
    case Kind::Always: return true;
    // requestsBefore leaves out the current request: with "after 3" the first three see 0, 1 and 2
    // and the fourth is the first to reach it. Once reached, it stays so as the counts grow.
    case Kind::AfterRequests: return requestsBefore >= count;
    case Kind::AtSignal: return signals >= count;
    }
    return false;
}

// Reads a dotted numeric OID, with or without a leading dot. Sub-identifiers are limited to 32
// bits, and an OID longer than MAX_OID_LEN is refused.
std::optional<Oid> ParseOid(std::string_view text) {
    if (!text.empty() && text.front() == '.') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    Oid id;
    while (true) {
        size_t dot = text.find('.');
        auto n = Number<uint32_t>(text.substr(0, dot));
        // Number refuses an empty part, as in "1..3" or after a trailing dot, so front() is not
        // reached for one. The plus sign that Number accepts is not allowed in an OID.
        if (!n || text.substr(0, dot).front() == '+') return std::nullopt;
        id.push_back(*n);
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (id.size() > MAX_OID_LEN) return std::nullopt;
    return id;
}

// Puts a dot before each number, giving ".1.3.6", which ParseOid reads back. An empty OID gives an
// empty string.
std::string OidText(const Oid& id) {
    std::string out;
    for (oid sub : id) out += "." + std::to_string(sub);
    return out;
}

// A new Parser per call, so nothing carries over from one text to the next.
ParseResult ParseSimConfig(std::string_view text) { return Parser().Run(text); }

}  // namespace kestal::unitsim
