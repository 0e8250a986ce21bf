/*
 * Turns one received datagram into at most one encoded answer, playing the configured unit's part.
 * Handle decodes and filters the message, counts it, then freezes the request count, signal count
 * and time in a State that the lookups share, so all bindings of one answer see the same boards
 * and clock. GET looks names up exactly, while GETNEXT and GETBULK walk the ordered object map.
 * The configured error is applied next, then the shape faults, and last the encoding. Only the
 * counters change between requests.
 */
#include "simulated_unit.h"

#include <algorithm>

namespace kestal::unitsim {
namespace {

constexpr size_t kMaxBulkBindings = 1000;
constexpr size_t kMaxDatagram = 65507;  // the largest UDP payload over IPv4

// name_length counts sub-identifiers, not bytes, so it serves directly as the end of the pointer
// range.
Oid NameOf(const netsnmp_variable_list& var) { return Oid(var.name, var.name + var.name_length); }

// Appends to the tail of the list. The tag selects which member of Value is read; lengths of
// values are in bytes, while name lengths are in sub-identifiers.
void AddValue(netsnmp_variable_list** list, const Oid& name, const Value& v) {
    switch (v.type) {
    case ASN_INTEGER:
        snmp_varlist_add_variable(list, name.data(), name.size(), v.type, &v.integer, sizeof v.integer);
        break;
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
        snmp_varlist_add_variable(list, name.data(), name.size(), v.type, &v.unsignedValue,
                                  sizeof v.unsignedValue);
        break;
    case ASN_COUNTER64: {
        // The 64-bit value travels as two halves, high first: high 1 and unsignedValue 5 stand for
        // 4294967301.
        counter64 c{v.high, v.unsignedValue};
        snmp_varlist_add_variable(list, name.data(), name.size(), v.type, &c, sizeof c);
        break;
    }
    case ASN_OBJECT_ID:
        snmp_varlist_add_variable(list, name.data(), name.size(), v.type, v.objectId.data(),
                                  v.objectId.size() * sizeof(oid));
        break;
    case ASN_OCTET_STR:
    case ASN_IPADDRESS:
    case ASN_OPAQUE:
        snmp_varlist_add_variable(list, name.data(), name.size(), v.type, v.bytes.data(), v.bytes.size());
        break;
    default:  // NULL and the exceptions carry no value
        snmp_varlist_add_variable(list, name.data(), name.size(), v.type, nullptr, 0);
        break;
    }
}

void AddException(netsnmp_variable_list** list, const Oid& name, u_char type) {
    snmp_varlist_add_variable(list, name.data(), name.size(), type, nullptr, 0);
}

// Null for an empty list, which ApplyShapeFaults relies on to tell whether there is a binding to
// repeat.
netsnmp_variable_list* Last(netsnmp_variable_list* list) {
    while (list && list->next_variable) list = list->next_variable;
    return list;
}

size_t Count(const netsnmp_variable_list* list) {
    size_t n = 0;
    for (; list; list = list->next_variable) ++n;
    return n;
}

}  // namespace

SimulatedUnit::SimulatedUnit(UnitConfig config, std::chrono::steady_clock::time_point start)
    : config_(std::move(config)), start_(start) {}

// The first entry for the slot decides, and a slot without an entry counts as absent. Once both
// triggers have been reached, vanish wins over appear.
bool SimulatedUnit::BoardPresent(int slot, const State& s) const {
    for (const BoardEntry& b : config_.boards) {
        if (b.slot == slot)
            return b.appear.Reached(s.requestsBefore, s.signals) && !b.vanish.Reached(s.requestsBefore, s.signals);
    }
    return false;
}

// Slot status stays visible without its board, because Resolve reports the absence as 0. Other
// objects tied to a slot disappear with the board, and slot 0 ties an object to none.
bool SimulatedUnit::Visible(const Object& object, const State& s) const {
    return object.kind == Object::Kind::SlotStatus || object.slot == 0 || BoardPresent(object.slot, s);
}

Value SimulatedUnit::Resolve(const Object& object, const State& s) const {
    Value v;
    switch (object.kind) {
    case Object::Kind::Static:
        return object.value;
    case Object::Kind::UpTime: {
        uint64_t ticks = config_.upTimeAtStart;
        // Milliseconds become hundredths by integer division: a start value of 500 and 12345 ms
        // elapsed give 500 + 1234 = 1734.
        if (!config_.upTimeFrozen)
            ticks += std::chrono::duration_cast<std::chrono::milliseconds>(s.now - start_).count() / 10;
        v.type = ASN_TIMETICKS;
        // TimeTicks is 32 bits wide on the wire, so the sum wraps: 4294967290 plus 10 ticks gives
        // 4.
        v.unsignedValue = static_cast<unsigned long>(ticks & 0xFFFFFFFFu);
        return v;
    }
    case Object::Kind::SlotStatus:
        // The type is left at Value's default, ASN_INTEGER.
        v.integer = BoardPresent(object.slot, s) ? 1 : 0;
        return v;
    }
    return v;
}

void SimulatedUnit::AddGet(netsnmp_variable_list** list, const netsnmp_variable_list& asked, const State& s) const {
    Oid name = NameOf(asked);
    auto it = config_.objects.find(name);
    if (it != config_.objects.end() && Visible(it->second, s))
        AddValue(list, name, Resolve(it->second, s));
    else
        AddException(list, name, SNMP_NOSUCHOBJECT);
}

// Finds the first visible object strictly after the given name. The map compares sub-identifiers
// in order with a prefix first, which is SNMP's own order, so hidden objects can simply be stepped
// over. At the end of the tree the asked name is returned with the exception, and false tells
// AnswerBulk that this column is finished.
bool SimulatedUnit::AddNext(netsnmp_variable_list** list, const Oid& after, const State& s) const {
    for (auto it = config_.objects.upper_bound(after); it != config_.objects.end(); ++it) {
        if (Visible(it->second, s)) {
            AddValue(list, it->first, Resolve(it->second, s));
            return true;
        }
    }
    AddException(list, after, SNMP_ENDOFMIBVIEW);
    return false;
}

void SimulatedUnit::AnswerBulk(netsnmp_pdu& response, const netsnmp_pdu& request, const State& s) const {
    size_t asked = Count(request.variables);
    // In a GETBULK PDU, errstat carries the non-repeaters and errindex the max-repetitions.
    // Clamping keeps the count within the bindings sent: with 3 bindings, 10 becomes 3 and -1
    // becomes 0.
    size_t nonRepeaters = static_cast<size_t>(std::clamp<long>(request.errstat, 0, static_cast<long>(asked)));
    size_t repetitions = static_cast<size_t>(std::max<long>(request.errindex, 0));
    std::vector<Oid> columns;
    size_t i = 0;
    for (const netsnmp_variable_list* v = request.variables; v; v = v->next_variable, ++i) {
        if (i < nonRepeaters)
            AddNext(&response.variables, NameOf(*v), s);
        else
            columns.push_back(NameOf(*v));
    }
    size_t total = nonRepeaters;
    for (size_t r = 0; r < repetitions && !columns.empty(); ++r) {
        bool any = false;
        for (Oid& column : columns) {
            // The limit can cut a row short. With 1 non-repeater, total starts at 1, so 999
            // repeated bindings are added before the return.
            if (total++ >= kMaxBulkBindings) return;
            any |= AddNext(&response.variables, column, s);
            const netsnmp_variable_list* added = Last(response.variables);
            // The name just added is where this column continues in the next row. A finished
            // column keeps its name, so it yields the exception again while other columns still
            // advance.
            column = NameOf(*added);
        }
        // A row made up entirely of exceptions is kept, but further rows would only repeat it.
        if (!any) return;
    }
}

// Returns false and leaves the response alone when no error is configured or the request does not
// name errorOid. Otherwise the results are replaced by the request's own names with NULL values,
// and any status set earlier, such as that for SET, is overwritten.
bool SimulatedUnit::ApplyError(netsnmp_pdu& response, const netsnmp_pdu& request) const {
    if (config_.errorStatus == 0) return false;
    long index = config_.errorIndex;
    if (config_.errorOid) {
        long position = 1;
        const netsnmp_variable_list* v = request.variables;
        // Error indexes count from 1, so a match on the third binding gives 3 and takes the place
        // of the configured errorIndex.
        for (; v && NameOf(*v) != *config_.errorOid; v = v->next_variable) ++position;
        if (!v) return false;
        index = position;
    }
    snmp_free_varbind(response.variables);
    response.variables = nullptr;
    for (const netsnmp_variable_list* v = request.variables; v; v = v->next_variable)
        AddException(&response.variables, NameOf(*v), ASN_NULL);
    response.errstat = config_.errorStatus;
    response.errindex = index;
    return true;
}

// The order matters: bindings are dropped first, then extras are added, then names and strings are
// altered, so the extras are altered too.
void SimulatedUnit::ApplyShapeFaults(netsnmp_pdu& response) const {
    if (config_.dropBindings > 0) {
        size_t keep = Count(response.variables);
        // Comparing before subtracting keeps the unsigned count from wrapping: 5 bindings less 2
        // leaves 3, while 2 less 5 leaves 0.
        keep = keep > static_cast<size_t>(config_.dropBindings) ? keep - config_.dropBindings : 0;
        if (keep == 0) {
            snmp_free_varbind(response.variables);
            response.variables = nullptr;
        } else {
            netsnmp_variable_list* v = response.variables;
            // Stops on the last binding to keep, so the tail can be freed and unlinked in one cut.
            for (size_t i = 1; i < keep; ++i) v = v->next_variable;
            snmp_free_varbind(v->next_variable);
            v->next_variable = nullptr;
        }
    }
    for (int i = 0; i < config_.extraBindings; ++i) {
        const netsnmp_variable_list* last = Last(response.variables);
        // An extra repeats the last binding. When the list is empty, the first extra is an integer
        // 0 under kSysUpTime, and later extras repeat that.
        if (last)
            snmp_varlist_add_variable(&response.variables, last->name, last->name_length, last->type,
                                      last->val.string, last->val_len);
        else
            AddValue(&response.variables, kSysUpTime, Value{});
    }
    for (netsnmp_variable_list* v = response.variables; v; v = v->next_variable) {
        if (config_.truncateOids > 0 && v->name_length > config_.truncateOids)
            v->name_length = config_.truncateOids;
        if (config_.hugeStrings > 0 && v->type == ASN_OCTET_STR && v->val_len < config_.hugeStrings) {
            // The padded value is built in a separate string because setting it replaces the
            // variable's own storage.
            std::string padded(reinterpret_cast<const char*>(v->val.string), v->val_len);
            padded.resize(config_.hugeStrings, 'X');
            snmp_set_var_value(v, padded.data(), padded.size());
        }
    }
}

std::optional<Answer> SimulatedUnit::Handle(const unsigned char* data, size_t length, uint64_t signals,
                                        std::chrono::steady_clock::time_point now) {
    std::optional<DecodedMessage> message = DecodeMessage(data, length);
    if (!message || message->version != SNMP_VERSION_2c || message->community != config_.community) {
        ++counters_.ignored;
        return std::nullopt;
    }
    // The post-increment hands the triggers the number of earlier requests, so the first request
    // sees 0. Silenced requests count as well, which lets a silentUntil based on requests be
    // reached during the silence.
    State s{counters_.requests++, signals, now};
    if (config_.silentFrom.Reached(s.requestsBefore, s.signals) &&
        !config_.silentUntil.Reached(s.requestsBefore, s.signals)) {
        ++counters_.ignored;
        return std::nullopt;
    }

    const netsnmp_pdu& request = *message->pdu;
    PduPtr response = NewResponse(request);
    if (!response) return std::nullopt;
    switch (request.command) {
    case SNMP_MSG_GET:
        for (const netsnmp_variable_list* v = request.variables; v; v = v->next_variable)
            AddGet(&response->variables, *v, s);
        break;
    case SNMP_MSG_GETNEXT:
        for (const netsnmp_variable_list* v = request.variables; v; v = v->next_variable)
            AddNext(&response->variables, NameOf(*v), s);
        break;
    case SNMP_MSG_GETBULK:
        AnswerBulk(*response, request, s);
        break;
    case SNMP_MSG_SET:
        for (const netsnmp_variable_list* v = request.variables; v; v = v->next_variable)
            AddException(&response->variables, NameOf(*v), ASN_NULL);
        response->errstat = SNMP_ERR_NOTWRITABLE;
        response->errindex = 1;
        break;
    default:
        ++counters_.ignored;
        return std::nullopt;
    }
    // Must come before the shape faults, since it rebuilds the binding list and would discard
    // them.
    ApplyError(*response, request);
    ApplyShapeFaults(*response);

    std::string bytes = EncodeMessage(*response, message->community);
    if (bytes.empty() || bytes.size() > kMaxDatagram) {
        ++counters_.ignored;
        return std::nullopt;
    }
    ++counters_.answers;
    return Answer{std::move(bytes), config_.delayMs};
}

}  // namespace kestal::unitsim
