#include "snmp/snmp_asker.h"

#include "snmp/snmp_engine.h"
#include "snmp/snmp_request.h"

namespace kestal {

namespace {

// One request alone is a run of one job: it goes out and is taken in exactly as the engine's requests
// are, so that an answer counts only from the address and port asked, under the request's id.
class BlockingExchange final : public SnmpAsker {
public:
    std::unique_ptr<SnmpRequest> Ask(const std::vector<std::string>& oids, int pduType,
                                     const std::string& address, const std::string& community,
                                     std::chrono::microseconds timeout, int retries) override {
        std::unique_ptr<SnmpRequest> request;
        SnmpEngine(1).Run(1, [&](size_t, SnmpAsker& asker) {
            request = asker.Ask(oids, pduType, address, community, timeout, retries);
        });
        return request;
    }
};

}  // namespace

SnmpAsker& BlockingAsker() {
    // Made at the first call; the language guards this against racing threads.
    static BlockingExchange exchange;
    return exchange;
}

}  // namespace kestal
