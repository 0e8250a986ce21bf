/*
 * Carries out each request on the calling thread through one shared object without data members;
 * the caller owns the SnmpRequest it gets back.
 */
#include "snmp/snmp_asker.h"

#include "snmp/snmp_request.h"

namespace kestal {

namespace {

class BlockingExchange final : public SnmpAsker {
public:
    std::unique_ptr<SnmpRequest> Ask(const std::vector<std::string>& oids, int pduType,
                                     const std::string& address, const std::string& community,
                                     std::chrono::microseconds timeout, int retries) override {
        return std::make_unique<SnmpRequest>(oids, pduType, address, community, timeout, retries);
    }
};

}  // namespace

SnmpAsker& BlockingAsker() {
    // Made at the first call; the language guards this against racing threads.
    static BlockingExchange exchange;
    return exchange;
}

}  // namespace kestal
