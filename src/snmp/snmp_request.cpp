/*
 * Turns one finished exchange into checked, typed views of its answer. Both constructors end in
 * TakeResponse, which keeps the decoded PDU and builds one SnmpBinding for each variable in it.
 * The views point into that PDU, so it has to stay alive until the destructor frees it. Answer()
 * checks Failed() first and IntValues() reads through Answer(), so a failed exchange gives null or
 * -1 there, while Bindings() still shows whatever arrived.
 */
#include "snmp/snmp_request.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <type_traits>
#include <utility>

#include "snmp/snmp_library.h"

namespace kestal {

static_assert(std::is_same_v<oid, unsigned long>, "SnmpBinding::name views the library's oid type");
// The header spells these values as plain numbers without including Net-SNMP. A library whose
// values differ stops the build here instead of misreading PDUs at run time.
static_assert(SNMP_MSG_GET == kSnmpGet && SNMP_MSG_GETNEXT == kSnmpGetNext);
static_assert(STAT_SUCCESS == kSnmpStatusSuccess && STAT_ERROR == kSnmpStatusError &&
              STAT_TIMEOUT == kSnmpStatusTimeout);
static_assert(ASN_INTEGER == kAsnInteger && ASN_OCTET_STR == kAsnOctetString &&
              ASN_TIMETICKS == kAsnTimeTicks && ASN_INTEGER64 == kAsnInteger64);

namespace {

std::optional<int64_t> NumberOf(const netsnmp_variable_list& var) {
    switch (var.type) {
        case ASN_INTEGER:
        case ASN_COUNTER:
        case ASN_GAUGE:
        case ASN_TIMETICKS:
        case ASN_UINTEGER:
            // The library keeps these types in a long, so any other length means there is no whole
            // long to read.
            if (var.val_len != sizeof(long) || !var.val.integer) return std::nullopt;
            return static_cast<int64_t>(*var.val.integer);
        case ASN_COUNTER64:
        case ASN_INTEGER64:  // both carry 64 bits in two halves; the signed one as two's complement
            if (var.val_len != sizeof(counter64) || !var.val.counter64) return std::nullopt;
            // Each half sits in a long that may be wider than 32 bits, hence the masks. High 1 and
            // low 5 give 4294967301; high 0xFFFFFFFF and low 0xFFFFFFFE give -2.
            return static_cast<int64_t>(((var.val.counter64->high & 0xFFFFFFFFull) << 32) |
                                        (var.val.counter64->low & 0xFFFFFFFFull));
        default:
            return std::nullopt;
    }
}

SnmpBinding ViewOf(const netsnmp_variable_list& var) {
    SnmpBinding binding;
    binding.name = std::span<const unsigned long>(var.name, var.name ? var.name_length : 0);
    binding.type = var.type;
    binding.length = var.val_len;
    if (var.type == ASN_OCTET_STR && var.val.string && var.val_len > 0)
        binding.bytes = std::span<const unsigned char>(var.val.string, var.val_len);
    binding.number = NumberOf(var);
    return binding;
}

}  // namespace

SnmpRequest::SnmpRequest(const std::vector<std::string>& oids, int pduType, const std::string& address,
                         snmp_pdu* response, int failure)
    : oidCount_(static_cast<int>(oids.size())), pduType_(pduType), address_(address) {
    RequireSnmpLibrary();
    if (!ParseOids(oids)) {
        // Ownership passed to this object with the call, but response_ is not set yet, so the
        // destructor would not free it.
        if (response) snmp_free_pdu(response);
        return;
    }
    status_ = response ? kSnmpStatusSuccess : failure;
    TakeResponse(response);
}

// oidCount_ is declared before asked_, so it takes the size before the vector is moved away. Keep
// that order of the members.
SnmpRequest::SnmpRequest(std::vector<std::vector<unsigned long>> asked, int pduType, const std::string& address,
                         snmp_pdu* response, int failure)
    : oidCount_(static_cast<int>(asked.size())), pduType_(pduType), address_(address), asked_(std::move(asked)) {
    status_ = response ? kSnmpStatusSuccess : failure;
    TakeResponse(response);
}

bool SnmpRequest::ParseOids(const std::vector<std::string>& oids) {
    for (const std::string& text : oids) {
        oid parsed[MAX_OID_LEN];
        // Goes in as the capacity and comes back as the number of sub-identifiers, so it is set
        // afresh for each OID.
        size_t length = MAX_OID_LEN;
        if (!snmp_parse_oid(text.c_str(), parsed, &length)) {
            // The station has no console: the library's complaint goes to the diagnostic log.
            DIAG_LOG(log_, warning) << address_ << " bad OID " << text;
            status_ = kSnmpStatusError;
            return false;
        }
        asked_.emplace_back(parsed, parsed + length);
    }
    return true;
}

void SnmpRequest::TakeResponse(snmp_pdu* response) {
    response_ = response;
    if (!response_) return;
    for (netsnmp_variable_list* var = response_->variables; var; var = var->next_variable)
        bindings_.push_back(ViewOf(*var));
}

SnmpRequest::~SnmpRequest() {
    if (response_) snmp_free_pdu(response_);
}

bool SnmpRequest::Failed() const {
    return status_ != STAT_SUCCESS || !response_ || response_->errstat != SNMP_ERR_NOERROR;
}

long SnmpRequest::ErrorIndex() const { return response_ ? response_->errindex : 0; }

const SnmpBinding* SnmpRequest::Answer(size_t position) const {
    if (Failed() || position >= bindings_.size()) return nullptr;
    const SnmpBinding& binding = bindings_[position];
    // A GET must come back with exactly the name asked. A GETNEXT answers with a later name, so
    // only the position can match there.
    if (pduType_ == kSnmpGet) {
        if (position >= asked_.size()) return nullptr;
        const std::vector<unsigned long>& want = asked_[position];
        if (!std::equal(binding.name.begin(), binding.name.end(), want.begin(), want.end()))
            return nullptr;
    }
    return &binding;
}

std::vector<int32_t> SnmpRequest::IntValues() const {
    // Sized by the OIDs given, not by asked_, which is cut short when one does not parse; the
    // caller still gets one -1 per OID.
    std::vector<int32_t> values(static_cast<size_t>(oidCount_), -1);
    for (size_t i = 0; i < values.size(); ++i) {
        const SnmpBinding* binding = Answer(i);
        if (!binding || binding->length == 0 || !binding->number) continue;
        // Values above 2147483647 wrap: 3000000000 becomes -1294967296.
        values[i] = static_cast<int32_t>(static_cast<uint32_t>(*binding->number & 0xFFFFFFFF));
    }
    return values;
}

}  // namespace kestal
