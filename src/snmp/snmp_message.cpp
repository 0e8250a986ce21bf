#include "snmp/snmp_message.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/snmp_impl.h>

#include <cstdlib>

namespace kestal {

std::string EncodeRequest(snmp_pdu& pdu, const std::string& community) {
    netsnmp_session options;
    snmp_sess_init(&options);
    options.version = SNMP_VERSION_2c;
    std::string secret = community;
    options.community = reinterpret_cast<u_char*>(secret.data());
    options.community_len = secret.size();
    pdu.version = SNMP_VERSION_2c;

    size_t capacity = 1024;
    auto* buffer = static_cast<u_char*>(std::malloc(capacity));  // the library may grow it with realloc
    if (!buffer) return {};
    size_t length = 0;
    // Reverse encoding (the library's default): the message ends at the end of the buffer.
    pdu.flags &= ~UCD_MSG_FLAG_FORWARD_ENCODE;
    std::string bytes;
    if (snmp_build(&buffer, &capacity, &length, &options, &pdu) == 0)
        bytes.assign(reinterpret_cast<char*>(buffer + capacity - length), length);
    std::free(buffer);
    return bytes;
}

snmp_pdu* DecodeMessage(const unsigned char* data, size_t length) {
    // The library's parsers take a non-const pointer but only read through it: no copy is made.
    auto* bytes = const_cast<u_char*>(data);
    u_char community[256];
    size_t communityLength = sizeof community;
    size_t remaining = length;
    long version = 0;
    u_char* pduStart = snmp_comstr_parse(bytes, &remaining, community, &communityLength, &version);
    if (!pduStart || version != SNMP_VERSION_2c) return nullptr;
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
    if (!pdu) return nullptr;
    pdu->version = version;
    if (snmp_pdu_parse(pdu, pduStart, &remaining) != 0) {
        snmp_free_pdu(pdu);
        return nullptr;
    }
    return pdu;
}

}  // namespace kestal
