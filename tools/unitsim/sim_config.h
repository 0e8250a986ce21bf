#pragma once
// The description of the simulated units: a small line-oriented text file with one section per unit
// (its loopback address, model, community, up time, boards, parameter values, optical-module pages and
// behaviours). The format is documented with an example in tools/unitsim/README.md. Parsing is strict:
// the first line that cannot be understood stops it with a message naming the line.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestal::unitsim {

using Oid = std::vector<oid>;

// The private enterprise subtree every simulated unit answers under.
inline const Oid kEnterpriseRoot = {1, 3, 6, 1, 4, 1, 32109};
inline const Oid kSysUpTime = {1, 3, 6, 1, 2, 1, 1, 3, 0};

// One value as it goes on the wire. `type` is the ASN.1 tag (ASN_INTEGER, ASN_OCTET_STR, ...,
// or one of the exceptions SNMP_NOSUCHOBJECT, SNMP_NOSUCHINSTANCE, SNMP_ENDOFMIBVIEW).
struct Value {
    u_char type = ASN_INTEGER;
    long integer = 0;              // INTEGER
    unsigned long unsignedValue = 0;  // Counter32, Gauge32, TimeTicks; Counter64 high word in `high`
    unsigned long high = 0;
    std::string bytes;             // OCTET STRING, IpAddress (4 bytes), Opaque
    Oid objectId;                  // OBJECT IDENTIFIER
};

// A point in a unit's life at which something starts or stops: never, from the start, once the unit has
// received N requests (with the right community), or once the process has had its K-th SIGUSR1.
struct Trigger {
    enum class Kind { Never, Always, AfterRequests, AtSignal };
    Kind kind = Kind::Never;
    uint64_t count = 0;

    bool Reached(uint64_t requestsBefore, uint64_t signals) const;
};

struct BoardEntry {
    int slot = 0;
    std::string name;  // the bytes reported at base.slot.2.0
    Trigger appear{Trigger::Kind::Always, 0};
    Trigger vanish{Trigger::Kind::Never, 0};
};

// What one object of a unit's tree answers.
struct Object {
    enum class Kind { Static, UpTime, SlotStatus };
    Kind kind = Kind::Static;
    Value value;    // for Static
    int slot = 0;   // the board the object belongs to (absent while that board is); 0 for none
};

struct UnitConfig {
    int line = 0;            // line of the section header, for messages
    std::string address;     // dotted IPv4 in 127.0.0.0/8
    long model = 1;
    std::string community = "public";
    uint32_t upTimeAtStart = 0;  // hundredths of a second; grows with the clock
    bool upTimeFrozen = false;
    bool slotStatus = true;      // base.s.1.0 for every slot 1..25
    std::vector<BoardEntry> boards;
    std::map<Oid, Object> objects;  // the whole tree, built when the section ends

    // Behaviours.
    Trigger silentFrom{Trigger::Kind::Never, 0};
    Trigger silentUntil{Trigger::Kind::Never, 0};
    int delayMs = 0;
    long errorStatus = 0;
    long errorIndex = 1;
    std::optional<Oid> errorOid;  // error only for requests that name this OID
    size_t truncateOids = 0;
    int extraBindings = 0;
    int dropBindings = 0;
    size_t hugeStrings = 0;
};

struct SimConfig {
    std::optional<int> port;
    std::vector<UnitConfig> units;
};

struct ParseResult {
    SimConfig config;
    std::string error;  // "line N: ..." when the text cannot be used; config is then empty
};

ParseResult ParseSimConfig(std::string_view text);

// "1.3.6.1" or ".1.3.6.1" to sub-identifiers; nullopt for anything else (empty, letters, "1..2").
std::optional<Oid> ParseOid(std::string_view text);

std::string OidText(const Oid& id);

}  // namespace kestal::unitsim
