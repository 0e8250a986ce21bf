// A unit's answers, as the unit poller interprets them. The poller asks what it asks of a unit over a
// poll (the discovery's model, boards and board names, up time, the readings of every board; then boards
// and readings once more, as the next poll does), and each request takes the next response PDU of the
// input, decoded by the SNMP library as an answer from the network is.
//
// Input: records of a two-byte big-endian length and that many bytes of PDU. A record that does not
// decode, or the end of the input, is a unit that does not answer.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <span>

#include "fuzz_support.h"
#include "snmp/snmp_asker.h"
#include "snmp/snmp_library.h"
#include "snmp/snmp_request.h"
#include "snmp/unit_poller.h"

namespace {

using namespace kestal;

// Two board types: Mux (three parameters, two with divisors) and Optics (module pages).
board_type::Catalogue Catalogue() {
    board_type::BoardType mux{.name = "Mux", .index = 2, .board_names = {"MUX-16"}};
    mux.params = {{".5.0", "a", "a", "", "GAUGE", "", 10.0},
                  {".6.0", "b", "b", "", "GAUGE", "", std::nullopt},
                  {".7.0", "c", "c", "", "GAUGE", "", 4.0}};
    board_type::BoardType optics{.name = "Optics", .index = 3, .sfp = true, .board_names = {"OPT-2"}};
    for (int i = 0; i < 10; ++i) optics.params.push_back({"", "m" + std::to_string(i), "", "", "GAUGE", "", {}});
    return {mux, optics};
}

// Asks nothing on the network: each request gets the next record of the input as its answer.
class Answers final : public SnmpAsker {
public:
    explicit Answers(std::span<const uint8_t> input) : rest_(input) {}

    std::unique_ptr<SnmpRequest> Ask(const std::vector<std::string>& oids, int pduType, const std::string& address,
                                     const std::string&, std::chrono::microseconds, int) override {
        return std::make_unique<SnmpRequest>(oids, pduType, address, NextResponse());
    }

private:
    std::span<const uint8_t> rest_;

    snmp_pdu* NextResponse() {
        if (rest_.size() < 2) {
            rest_ = {};
            return nullptr;
        }
        const size_t length = std::min<size_t>((size_t(rest_[0]) << 8) | rest_[1], rest_.size() - 2);
        // The parser takes a non-const pointer; it reads only.
        std::vector<u_char> bytes(rest_.begin() + 2, rest_.begin() + 2 + static_cast<ptrdiff_t>(length));
        rest_ = rest_.subspan(2 + length);
        netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
        if (!pdu) abort();
        pdu->version = SNMP_VERSION_2c;
        size_t remaining = bytes.size();
        if (snmp_pdu_parse(pdu, bytes.data(), &remaining) != 0) {
            snmp_free_pdu(pdu);
            return nullptr;
        }
        return pdu;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const board_type::Catalogue catalogue = [] {
        kestal::fuzz::DropLogRecords();
        netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);
        StartSnmpLibrary();
        return Catalogue();
    }();
    Answers answers(std::span<const uint8_t>(data, size));
    UnitPoller poller("127.0.0.1", catalogue, SnmpSettings{});
    for (int round = 0; round < 2; ++round) {
        if (round == 0) {
            poller.Discover(answers);
            poller.StartTime(answers);
        } else {
            poller.FetchBoards(answers);
        }
        poller.PollReadings(answers, {});  // no board skipped
    }
    for (int slot = 0; slot <= 26; ++slot) poller.BoardName(slot);
    return 0;
}
