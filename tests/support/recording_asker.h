#pragma once
// An SnmpAsker for tests that sends nothing: it records every request a poller makes, with everything
// the poller handed over, and answers it with what its script gives for the OIDs and the PDU type: a
// response PDU as the unit would send it (the request owns it from there on), or null for a unit that
// does not answer (the request times out).
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "snmp/snmp_asker.h"

struct snmp_pdu;

namespace kestal::testing {

struct AskedRequest {
    std::vector<std::string> oids;
    int pduType = 0;
    std::string address;
    std::string community;
    std::chrono::microseconds timeout{0};
    int retries = 0;

    bool operator==(const AskedRequest&) const = default;
};

std::ostream& operator<<(std::ostream& out, const AskedRequest& request);

class RecordingAsker : public SnmpAsker {
public:
    using Script = std::function<snmp_pdu*(const std::vector<std::string>& oids, int pduType)>;

    explicit RecordingAsker(Script script) : script_(std::move(script)) {}

    std::unique_ptr<SnmpRequest> Ask(const std::vector<std::string>& oids, int pduType,
                                     const std::string& address, const std::string& community,
                                     std::chrono::microseconds timeout, int retries) override;

    std::vector<AskedRequest> asked;

private:
    Script script_;
};

}  // namespace kestal::testing
