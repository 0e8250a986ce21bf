#pragma once
// One finished SNMP v2c exchange with a unit, as an SnmpAsker gives it back: the OIDs asked (a GET
// or GETNEXT with null values), the unit's address, and the response or why there is none. The
// object owns the response for the decoders and is not copied. It asks nothing itself: every request
// goes out through an asker (the engine's, or the blocking exchange, which is a run of one job).
//
// The decoders never assume an answer's shape: they read the bindings through `Bindings()`, a
// checked view in which every value carries its type and length, and a request "has failed" exactly
// when the library reported no success, no response arrived, or the response's error status is set.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/diag_log.h"

struct snmp_pdu;

namespace kestal {

inline constexpr int kSnmpGet = 0xA0;      // SNMP_MSG_GET
inline constexpr int kSnmpGetNext = 0xA1;  // SNMP_MSG_GETNEXT

inline constexpr int kSnmpStatusSuccess = 0;  // STAT_SUCCESS
inline constexpr int kSnmpStatusError = 1;    // STAT_ERROR
inline constexpr int kSnmpStatusTimeout = 2;  // STAT_TIMEOUT

// Value types of a binding that the decoders look at.
inline constexpr unsigned char kAsnInteger = 0x02;
inline constexpr unsigned char kAsnOctetString = 0x04;
inline constexpr unsigned char kAsnTimeTicks = 0x43;
inline constexpr unsigned char kAsnInteger64 = 0x4A;

// A view of one variable binding of the response; valid while the request lives.
struct SnmpBinding {
    std::span<const unsigned long> name;  // the binding's OID, sub-identifier by sub-identifier
    unsigned char type = 0;               // the value's ASN.1 type
    size_t length = 0;                    // the value's length as the library holds it; 0: no value
    std::span<const unsigned char> bytes; // the value's octets, for an octet string; else empty
    std::optional<int64_t> number;        // the value, for INTEGER, Counter32, Gauge32, TimeTicks,
                                          // Unsigned32 and Counter64; else none
};

class SnmpRequest {
public:
    // `response`, a decoded response PDU (owned from here on), is what the unit at `address` sent, and
    // null stands for no answer: then `failure` is the status (a timeout unless told otherwise). OIDs
    // that do not parse make a failed request (kSnmpStatusError), logged. Sends nothing.
    SnmpRequest(const std::vector<std::string>& oids, int pduType, const std::string& address,
                snmp_pdu* response, int failure = kSnmpStatusTimeout);
    // The same for OIDs already parsed into sub-identifiers, as they were sent.
    SnmpRequest(std::vector<std::vector<unsigned long>> asked, int pduType, const std::string& address,
                snmp_pdu* response, int failure);
    ~SnmpRequest();
    SnmpRequest(const SnmpRequest&) = delete;
    SnmpRequest& operator=(const SnmpRequest&) = delete;

    // No success status, no response, or a response whose error status is not zero.
    bool Failed() const;

    // One value per OID of the request: -1 when the request failed, when the answer has no binding
    // for that position (or, for a GET, a binding for another OID), when the binding has no value,
    // or when the value is not a number; otherwise its low 32 bits as a signed integer.
    std::vector<int32_t> IntValues() const;

    // The response's bindings in order; empty when no response arrived.
    const std::vector<SnmpBinding>& Bindings() const { return bindings_; }

    // The binding at `position` if the response has one there and, for a GET, it answers the OID
    // asked at that position; else null. Null for a failed request.
    const SnmpBinding* Answer(size_t position) const;

    int Status() const { return status_; }
    bool HasResponse() const { return response_ != nullptr; }
    long ErrorIndex() const;
    const std::string& Address() const { return address_; }
    DiagLogger& Log() { return log_; }

private:
    // Fills asked_ with the OIDs; false, logged, at the first one that is not an OID.
    bool ParseOids(const std::vector<std::string>& oids);
    // Takes the response (null for none) and views its bindings.
    void TakeResponse(snmp_pdu* response);

    snmp_pdu* response_ = nullptr;
    int status_ = kSnmpStatusSuccess;
    int oidCount_ = 0;
    int pduType_ = kSnmpGet;
    std::string address_;
    std::vector<std::vector<unsigned long>> asked_;  // the OIDs as sent
    std::vector<SnmpBinding> bindings_;
    DiagLogger log_;
};

}  // namespace kestal
