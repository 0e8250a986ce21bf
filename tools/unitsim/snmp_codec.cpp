/*
 * Converts between raw datagrams and Net-SNMP PDUs. Decoding reads the community header first,
 * because that yields the version and the position where the PDU starts. Encoding lends the
 * library a session holding the version and community, then copies the result out of the library's
 * buffer.
 */
#include "snmp_codec.h"

#include <net-snmp/library/snmp_impl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace kestal::unitsim {

std::optional<DecodedMessage> DecodeMessage(const unsigned char* data, size_t length) {
    // The library's parsers take a non-const pointer but only read through it.
    std::vector<u_char> copy(data, data + length);
    u_char community[1024];
    // Goes in as the buffer's capacity and comes back as the community's length.
    size_t communityLength = sizeof community;
    size_t remaining = length;
    long version = 0;
    u_char* pduStart = snmp_comstr_parse(copy.data(), &remaining, community, &communityLength, &version);
    if (!pduStart) return std::nullopt;

    // GET is only a starting value; parsing sets the real command. PduPtr frees the PDU if parsing
    // fails.
    PduPtr pdu(snmp_pdu_create(SNMP_MSG_GET));
    if (!pdu) return std::nullopt;
    pdu->version = version;
    if (snmp_pdu_parse(pdu.get(), pduStart, &remaining) != 0) return std::nullopt;
    return DecodedMessage{version, std::string(reinterpret_cast<char*>(community), communityLength),
                          std::move(pdu)};
}

PduPtr NewResponse(const netsnmp_pdu& request) {
    PduPtr response(snmp_pdu_create(SNMP_MSG_RESPONSE));
    if (!response) return response;
    response->version = SNMP_VERSION_2c;
    // The requester matches an answer to its request by this id.
    response->reqid = request.reqid;
    response->errstat = 0;
    response->errindex = 0;
    return response;
}

std::string EncodeMessage(netsnmp_pdu& pdu, const std::string& community) {
    static netsnmp_session defaults = [] {
        netsnmp_session s;
        snmp_sess_init(&s);
        s.version = SNMP_VERSION_2c;
        return s;
    }();
    // A copy for each call keeps the pointer to the local community string out of the shared
    // defaults.
    netsnmp_session options = defaults;
    std::string communityCopy = community;
    options.community = reinterpret_cast<u_char*>(communityCopy.data());
    options.community_len = communityCopy.size();

    size_t capacity = 2048;
    // Must come from malloc, because snmp_build may reallocate it and update both buffer and
    // capacity.
    u_char* buffer = static_cast<u_char*>(std::malloc(capacity));
    if (!buffer) return {};
    size_t offset = 0;
    // Reverse encoding (the library's default): the message ends at the end of the buffer and is
    // `offset` bytes long.
    pdu.flags &= ~UCD_MSG_FLAG_FORWARD_ENCODE;
    std::string bytes;
    // With a capacity of 2048 and an offset of 100, the message starts at byte 1948.
    if (snmp_build(&buffer, &capacity, &offset, &options, &pdu) == 0)
        bytes.assign(reinterpret_cast<char*>(buffer + capacity - offset), offset);
    std::free(buffer);
    return bytes;
}

}  // namespace kestal::unitsim
