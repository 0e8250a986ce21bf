/*
 * Answers requests on the spot from the test's script. Each request is recorded before the script
 * runs, so those left unanswered appear in `asked` too. The stream operator puts a request into
 * words for failure messages.
 */
#include "support/recording_asker.h"

#include "snmp/snmp_request.h"

namespace kestal::testing {

std::ostream& operator<<(std::ostream& out, const AskedRequest& request) {
    const std::string type = request.pduType == kSnmpGetNext ? "GETNEXT"
                             : request.pduType == kSnmpGet   ? "GET"
                                                             : "PDU " + std::to_string(request.pduType);
    out << type << " to " << request.address << " as '" << request.community << "', " << request.timeout.count()
        << " us, " << request.retries << " retries:";
    for (const std::string& oid : request.oids) out << ' ' << oid;
    return out;
}

std::unique_ptr<SnmpRequest> RecordingAsker::Ask(const std::vector<std::string>& oids, int pduType,
                                                 const std::string& address, const std::string& community,
                                                 std::chrono::microseconds timeout, int retries) {
    asked.push_back({oids, pduType, address, community, timeout, retries});
    // The community, timeout and retries go into the record only; neither the script nor the
    // request made here receives them.
    return std::make_unique<SnmpRequest>(oids, pduType, address, script_(oids, pduType));
}

}  // namespace kestal::testing
