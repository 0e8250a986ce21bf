#include "sim_config.h"

#include <arpa/inet.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <set>
#include <sstream>

#include "module_page.h"

namespace kestal::unitsim {
namespace {

constexpr int kSlotCount = 25;
const Oid kSysDescr = {1, 3, 6, 1, 2, 1, 1, 1, 0};
const Oid kSysObjectId = {1, 3, 6, 1, 2, 1, 1, 2, 0};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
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
    if (!text.empty() && text.front() == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || first == last) return std::nullopt;
    return value;
}

std::optional<double> Real(std::string_view text) {
    std::string copy(text);
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(copy.c_str(), &end);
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
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
    text = text.substr(1, text.size() - 2);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size()) return std::nullopt;
        char e = text[++i];
        if (e == '\\' || e == '"') {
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
        v.high = static_cast<unsigned long>(*n >> 32);
        v.unsignedValue = static_cast<unsigned long>(*n & 0xFFFFFFFFu);
    } else if (tag == "s") {
        auto s = Text(body);
        if (!s) return std::nullopt;
        v.type = ASN_OCTET_STR;
        v.bytes = *s;
    } else if (tag == "x") {
        if (body.size() % 2 != 0) return std::nullopt;
        v.type = ASN_OCTET_STR;
        for (size_t i = 0; i < body.size(); i += 2) {
            int hi = HexDigit(body[i]), lo = HexDigit(body[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            v.bytes += static_cast<char>(hi * 16 + lo);
        }
    } else if (tag == "big") {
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
    size_t n = w.size() - from;
    if (n == 1 && w[from] == "yes") return Trigger{Trigger::Kind::Always, 0};
    if (n == 1 && w[from] == "no") return Trigger{Trigger::Kind::Never, 0};
    if (n == 2 && w[from] == "after") {
        if (auto c = Number<uint64_t>(w[from + 1])) return Trigger{Trigger::Kind::AfterRequests, *c};
    }
    if (n == 2 && w[from] == "signal") {
        if (auto c = Number<uint64_t>(w[from + 1]); c && *c >= 1) return Trigger{Trigger::Kind::AtSignal, *c};
    }
    return std::nullopt;
}

struct ParamEntry {
    int slot;
    Oid tail;
    Value value;
};

struct ModuleEntry {
    int slot;
    int module;
    std::string page;
};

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

void BuildTree(Section& s) {
    UnitConfig& u = s.unit;
    Oid unitRoot = Concat(kEnterpriseRoot, {static_cast<oid>(u.model)});
    Oid base = Concat(unitRoot, {4});
    std::string description =
        s.description.empty() ? "simulated unit, model " + std::to_string(u.model) : s.description;

    u.objects[kSysDescr] = Object{Object::Kind::Static, OctetString(description), 0};
    Value sysObjectId;
    sysObjectId.type = ASN_OBJECT_ID;
    sysObjectId.objectId = unitRoot;
    u.objects[kSysObjectId] = Object{Object::Kind::Static, sysObjectId, 0};
    if (s.upTimePresent) u.objects[kSysUpTime] = Object{Object::Kind::UpTime, {}, 0};
    u.objects[Concat(unitRoot, {1, 0})] = Object{Object::Kind::Static, OctetString(description), 0};
    if (u.slotStatus) {
        for (int slot = 1; slot <= kSlotCount; ++slot)
            u.objects[Concat(base, {static_cast<oid>(slot), 1, 0})] = Object{Object::Kind::SlotStatus, {}, slot};
    }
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

std::optional<std::string> ParseModule(std::string_view text, ModuleValues& values) {
    for (const std::string& word : Words(text)) {
        if (word == "bad_checksum") {
            values.badChecksum = true;
            continue;
        }
        size_t eq = word.find('=');
        if (eq == std::string::npos) return "unknown module option '" + word + "'";
        std::string key = word.substr(0, eq);
        std::string_view val = std::string_view(word).substr(eq + 1);
        if (key == "length" || key == "rx_raw") {
            auto n = Number<unsigned>(val);
            if (!n || *n > 65000) return "bad number for " + key;
            if (key == "length")
                values.length = *n;
            else
                values.rxRaw = *n;
            continue;
        }
        if (key.ends_with("_offset")) {
            auto n = Number<int>(val);
            if (!n) return "bad integer for " + key;
            if (key == "temp_offset") values.temperatureOffset = *n;
            else if (key == "vcc_offset") values.voltageOffset = *n;
            else if (key == "bias_offset") values.biasOffset = *n;
            else if (key == "tx_offset") values.txOffset = *n;
            else return "unknown module option '" + key + "'";
            continue;
        }
        auto d = Real(val);
        if (!d) return "bad number for " + key;
        if (key == "temp") values.temperature = *d;
        else if (key == "vcc") values.voltage = *d;
        else if (key == "bias") values.bias = *d;
        else if (key == "tx") values.txPower = *d;
        else if (key == "rx") values.rxPower = *d;
        else if (key == "temp_slope") values.temperatureSlope = *d;
        else if (key == "vcc_slope") values.voltageSlope = *d;
        else if (key == "bias_slope") values.biasSlope = *d;
        else if (key == "tx_slope") values.txSlope = *d;
        else if (key.size() == 5 && key.starts_with("rx_c") && key[4] >= '0' && key[4] <= '4')
            values.rxCoefficients[4 - (key[4] - '0')] = static_cast<float>(*d);
        else return "unknown module option '" + key + "'";
    }
    return std::nullopt;
}

class Parser {
public:
    ParseResult Run(std::string_view text) {
        std::istringstream in{std::string(text)};
        std::string raw;
        while (std::getline(in, raw)) {
            ++line_;
            std::string_view l = Trim(raw);
            if (l.empty() || l.front() == '#') continue;
            if (!Line(l)) return Failed();
        }
        if (!EndSection()) return Failed();
        if (result_.config.units.empty() && error_.empty()) error_ = "no [unit ...] section";
        if (!error_.empty()) return Failed();
        return std::move(result_);
    }

private:
    ParseResult Failed() {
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
        size_t eq = l.find('=');
        if (eq == std::string_view::npos) return Fail("expected 'key = value' or '[unit ADDRESS]'");
        std::vector<std::string> key = Words(l.substr(0, eq));
        std::string_view value = Trim(l.substr(eq + 1));
        if (key.empty()) return Fail("missing key before '='");
        if (!section_) {
            if (key.size() == 1 && key[0] == "port") {
                auto p = Number<int>(value);
                if (!p || *p < 1 || *p > 65535) return Fail("port must be 1 to 65535");
                result_.config.port = *p;
                return true;
            }
            return Fail("'" + key[0] + "' outside a [unit ...] section");
        }
        return UnitLine(key, value);
    }

    bool Header(std::string_view l) {
        if (l.back() != ']') return Fail("section header must end with ']'");
        std::vector<std::string> w = Words(l.substr(1, l.size() - 2));
        if (w.size() != 2 || w[0] != "unit") return Fail("expected [unit ADDRESS]");
        if (!EndSection()) return false;
        in_addr addr{};
        if (inet_pton(AF_INET, w[1].c_str(), &addr) != 1) return Fail("'" + w[1] + "' is not an IPv4 address");
        if ((ntohl(addr.s_addr) >> 24) != 127) return Fail("address " + w[1] + " is not in 127.0.0.0/8");
        if (!addresses_.insert(ntohl(addr.s_addr)).second) return Fail("address " + w[1] + " given twice");
        section_.emplace();
        section_->unit.line = line_;
        section_->unit.address = w[1];
        return true;
    }

    bool EndSection() {
        if (!section_) return true;
        BuildTree(*section_);
        result_.config.units.push_back(std::move(section_->unit));
        section_.reset();
        return true;
    }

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

    bool UnitLine(const std::vector<std::string>& key, std::string_view value) {
        UnitConfig& u = section_->unit;
        const std::string& k = key[0];
        std::vector<std::string> w = Words(value);
        auto single = [&](auto parse, auto& target, const char* what) {
            if (key.size() != 1) return Fail("'" + k + "' takes no arguments before '='");
            auto v = parse(value);
            if (!v) return Fail(std::string("bad value for ") + k + " (" + what + ")");
            target = *v;
            return true;
        };
        auto count = [](std::string_view t) -> std::optional<int> {
            auto n = Number<int>(t);
            if (n && *n < 0) return std::nullopt;
            return n;
        };
        auto yesNo = [](std::string_view t) -> std::optional<bool> {
            if (t == "yes") return true;
            if (t == "no") return false;
            return std::nullopt;
        };

        if (k == "model") return single([](std::string_view t) { return Number<uint32_t>(t); }, u.model, "0 to 4294967295");
        if (k == "community") {
            if (key.size() != 1) return Fail("'community' takes no arguments before '='");
            auto t = Text(value);
            if (!t) return Fail("bad escape in community");
            u.community = *t;
            return true;
        }
        if (k == "description") {
            auto t = Text(value);
            if (!t || key.size() != 1) return Fail("bad description");
            section_->description = *t;
            return true;
        }
        if (k == "uptime") {
            if (key.size() != 1) return Fail("'uptime' takes no arguments before '='");
            if (w.size() == 1 && w[0] == "absent") {
                section_->upTimePresent = false;
                return true;
            }
            auto t = w.empty() ? std::nullopt : Number<uint32_t>(w[0]);
            if (!t || w.size() > 2 || (w.size() == 2 && w[1] != "frozen"))
                return Fail("uptime is hundredths of a second (0 to 4294967295), optionally 'frozen', or 'absent'");
            u.upTimeAtStart = *t;
            u.upTimeFrozen = w.size() == 2;
            return true;
        }
        if (k == "slot_status") return single(yesNo, u.slotStatus, "yes or no");
        if (k == "delay_ms") return single(count, u.delayMs, "milliseconds");
        if (k == "error_status") return single([](std::string_view t) { return Number<long>(t); }, u.errorStatus, "number");
        if (k == "error_index") return single([](std::string_view t) { return Number<long>(t); }, u.errorIndex, "number");
        if (k == "error_oid") {
            auto id = ParseOid(value);
            if (!id || key.size() != 1) return Fail("error_oid must be a numeric OID");
            u.errorOid = *id;
            return true;
        }
        if (k == "truncate_oids") return single([](std::string_view t) { return Number<size_t>(t); }, u.truncateOids, "sub-identifier count");
        if (k == "extra_bindings") return single(count, u.extraBindings, "count");
        if (k == "drop_bindings") return single(count, u.dropBindings, "count");
        if (k == "huge_strings") {
            if (!single([](std::string_view t) { return Number<size_t>(t); }, u.hugeStrings, "byte count")) return false;
            if (u.hugeStrings > 65000) return Fail("huge_strings is at most 65000 bytes");
            return true;
        }
        if (k == "silent") {
            if (key.size() != 1) return Fail("'silent' takes no arguments before '='");
            bool until = !w.empty() && w[0] == "until";
            auto t = ParseTrigger(w, until ? 1 : 0);
            if (!t) return Fail("silent is yes, no, after N, signal K, until after N or until signal K");
            if (until) {
                u.silentFrom = {Trigger::Kind::Always, 0};
                u.silentUntil = *t;
            } else {
                u.silentFrom = *t;
            }
            return true;
        }
        if (k == "board") {
            std::optional<int> slot = key.size() == 2 ? Slot(key[1]) : std::nullopt;
            if (!slot) return Fail("expected 'board SLOT = NAME' with SLOT 1 to 255");
            if (FindBoard(*slot)) return Fail("slot " + key[1] + " already has a board");
            auto name = Text(value);
            if (!name) return Fail("bad escape in board name");
            u.boards.push_back(BoardEntry{*slot, *name});
            return true;
        }
        if (k == "appear" || k == "vanish") {
            std::optional<int> slot = key.size() == 2 ? Slot(key[1]) : std::nullopt;
            BoardEntry* b = slot ? FindBoard(*slot) : nullptr;
            if (!b) return Fail("'" + k + "' needs a slot whose board is given above");
            auto t = ParseTrigger(w, 0);
            if (!t) return Fail(k + " is yes, no, after N or signal K");
            (k == "appear" ? b->appear : b->vanish) = *t;
            return true;
        }
        if (k == "param") {
            std::optional<int> slot = key.size() == 3 ? Slot(key[1]) : std::nullopt;
            std::optional<Oid> tail = key.size() == 3 && key[2].starts_with('.') ? ParseOid(key[2]) : std::nullopt;
            if (!slot || !tail) return Fail("expected 'param SLOT .TAIL = VALUE'");
            auto v = ParseValue(value);
            if (!v) return Fail("bad value '" + std::string(value) + "'");
            section_->params.push_back(ParamEntry{*slot, *tail, *v});
            return true;
        }
        if (k == "module") {
            std::optional<int> slot = key.size() == 3 ? Slot(key[1]) : std::nullopt;
            if (!slot || (key[2] != "1" && key[2] != "2")) return Fail("expected 'module SLOT 1|2 = ...'");
            ModuleValues values;
            if (auto err = ParseModule(value, values)) return Fail(*err);
            ModulePage page = BuildModulePage(values);
            if (!page.error.empty()) return Fail(page.error);
            section_->modules.push_back(ModuleEntry{*slot, key[2] == "1" ? 1 : 2, page.bytes});
            return true;
        }
        if (k == "object") {
            std::optional<Oid> id = key.size() == 2 ? ParseOid(key[1]) : std::nullopt;
            if (!id) return Fail("expected 'object OID = VALUE|absent'");
            if (value == "absent") {
                section_->overrides.push_back({*id, std::nullopt});
                return true;
            }
            auto v = ParseValue(value);
            if (!v) return Fail("bad value '" + std::string(value) + "'");
            section_->overrides.push_back({*id, *v});
            return true;
        }
        return Fail("unknown key '" + k + "'");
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
    case Kind::AfterRequests: return requestsBefore >= count;
    case Kind::AtSignal: return signals >= count;
    }
    return false;
}

std::optional<Oid> ParseOid(std::string_view text) {
    if (!text.empty() && text.front() == '.') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    Oid id;
    while (true) {
        size_t dot = text.find('.');
        auto n = Number<uint32_t>(text.substr(0, dot));
        if (!n || text.substr(0, dot).front() == '+') return std::nullopt;
        id.push_back(*n);
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (id.size() > MAX_OID_LEN) return std::nullopt;
    return id;
}

std::string OidText(const Oid& id) {
    std::string out;
    for (oid sub : id) out += "." + std::to_string(sub);
    return out;
}

ParseResult ParseSimConfig(std::string_view text) { return Parser().Run(text); }

}  // namespace kestal::unitsim
