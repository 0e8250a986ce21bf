#pragma once
// SNMP v2c messages as the engine's shared sockets carry them, encoded and decoded with Net-SNMP's own
// message and PDU codec (the community header, then the PDU), never by hand.
#include <cstddef>
#include <string>

struct snmp_pdu;

namespace kestal {

// The message for a request PDU (its version set to v2c) with this community; empty when the library
// cannot build it. The PDU stays the caller's.
std::string EncodeRequest(snmp_pdu& pdu, const std::string& community);

// The PDU of a v2c message (owned by the caller, freed with snmp_free_pdu), or null when the datagram
// is not a well-formed v2c message.
snmp_pdu* DecodeMessage(const unsigned char* data, size_t length);

}  // namespace kestal
