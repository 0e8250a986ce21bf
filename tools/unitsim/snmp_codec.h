#pragma once
// The wire side of a simulated unit: SNMP v2c messages decoded and encoded with Net-SNMP's own message
// and PDU codec (community header, then the PDU), never by hand.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <memory>
#include <optional>
#include <string>

namespace kestal::unitsim {

struct PduDeleter {
    void operator()(netsnmp_pdu* pdu) const { snmp_free_pdu(pdu); }
};
using PduPtr = std::unique_ptr<netsnmp_pdu, PduDeleter>;

struct DecodedMessage {
    long version = 0;
    std::string community;
    PduPtr pdu;
};

// Nullopt when the datagram is not a well-formed community-based message.
std::optional<DecodedMessage> DecodeMessage(const unsigned char* data, size_t length);

// An empty response PDU for the request: same request id, v2c, no bindings.
PduPtr NewResponse(const netsnmp_pdu& request);

// The encoded message, or an empty string when the library cannot build it.
std::string EncodeMessage(netsnmp_pdu& pdu, const std::string& community);

}  // namespace kestal::unitsim
