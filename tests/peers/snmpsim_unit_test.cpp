// The station against an agent we did not write: snmpsimd serving a recorded unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>

#include "catalogue/board_type.h"
#include "peers/snmpsim_process.h"
#include "snmp/unit_table.h"
#include "support/log_capture.h"
#include "support/module_page_bytes.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

using testing::ModulePageBytes;

// A `rule` of 10 divides the raw value by ten and null leaves it alone, as the readings expected
// below show: 253 becomes 25.3 for U_in, while 12 stays 12 for ES. The optics type lists no
// params, since its readings come from the module pages.
const char* kCatalogue = R"([
  {"name": "Power", "index": 1, "sfp": false, "board_names": ["PSU-48"], "params": [
    {"oid": ".3.0", "name": "U_in", "label": "U in", "fun": "", "source_type": "GAUGE", "unit": "V", "rule": 10},
    {"oid": ".4.0", "name": "U_out", "label": "U out", "fun": "", "source_type": "GAUGE", "unit": "V", "rule": 10},
    {"oid": ".5.0", "name": "Load", "label": "Load", "fun": "", "source_type": "GAUGE", "unit": "", "rule": null},
    {"oid": ".6.0", "name": "Temp", "label": "T", "fun": "", "source_type": "GAUGE", "unit": "C", "rule": 10},
    {"oid": ".7.0", "name": "ES", "label": "ES", "fun": "", "source_type": "DDERIVE", "unit": "", "rule": null}]},
  {"name": "Optics", "index": 3, "sfp": true, "board_names": ["OPT-2SFP"], "params": []}
])";

// Module 1: 31.5 °C, 3.28 V, 7.1 mA, 0.61 mW sent, receive power from a polynomial.
ModulePageBytes GoodModule() {
    // Raw fields behind the values above: 31.5 * 256 = 8064 for the temperature, 32800 steps of
    // 0.1 mV, 3550 steps of 2 uA and 6100 steps of 0.1 uW. The 400 at byte 104 is the raw receive
    // power that goes into the polynomial. Seal comes last because the checksum covers the fields
    // set before it.
    ModulePageBytes page = ModulePageBytes::Unit();
    page.Float(64, 2.0e-5f).Float(68, 0.5f).Float(72, -3.0f);
    page.S16(96, int(31.5 * 256)).U16(98, 32800).U16(100, 3550).U16(102, 6100).U16(104, 400);
    return page.Seal();
}

// The recorded unit, model 7: boards in slots 2 (PSU-48), 4 (not in the catalogue) and 9 (optics),
// up for 3e9 hundredths of a second (more than 2^31).
std::string Recording() {
    // Flipping one bit of the checksum byte itself leaves the readings intact, so only the
    // checksum test can reject this page.
    ModulePageBytes badSum = GoodModule();
    badSum.bytes[95] ^= 0x10;
    // The 7 is the model; after the base come the slot and then the field, so "2.3.0" is U_in of
    // the board in slot 2. The tag between the bars is the ASN.1 type, with "4x" for a string
    // given in hex.
    const std::string base = "1.3.6.1.4.1.32109.7.4.";
    return "1.3.6.1.2.1.1.3.0|67|3000000000\n"
           "1.3.6.1.4.1.32109.7.1.0|4|recorded unit\n" +
           base + "2.1.0|2|1\n" + base + "2.2.0|4|PSU-48\n" +
           base + "2.3.0|2|253\n" +                 // 25.3 V
           /* .2.4.0 missing */                     // -1 / 10
           base + "2.5.0|66|4000000000\n" +         // Gauge32 over 2^31: its 32 bits, signed
           base + "2.6.0|2|-50\n" +                 // -5.0
           base + "2.7.0|65|12\n" +                 // Counter32
           base + "4.1.0|2|1\n" + base + "4.2.0|4|XYZ-1\n" +
           base + "9.1.0|2|1\n" + base + "9.2.0|4|OPT-2SFP\n" +
           base + "9.21.0|4x|" + GoodModule().Hex() + "\n" +
           base + "9.23.0|4x|" + badSum.Hex() + "\n";
}

// Takes one table through discovery, a second search for boards, start times and polling against
// the same agent. The order matters: the later steps work on the unit and boards that Discover
// found.
TEST(SnmpSimUnit, ReadsModelBoardsNamesStartTimeAndReadings) {
    testing::TempFolder tmp;
    // The file name is the community the agent answers to, so it must match the default in
    // SnmpSettings. The file must be there before the agent starts, as the constructor opens only
    // what it finds.
    testing::WriteFileBytes(tmp / "data/tovask.snmprec", Recording());
    testing::WriteFileBytes(tmp / "boards.json", kCatalogue);
    const board_type::Catalogue catalogue = board_type::ReadBoardsFile(tmp / "boards.json").types;
    ASSERT_EQ(catalogue.size(), 2u);
    testing::SnmpSimProcess agent(tmp / "data", tmp.path());
    ASSERT_TRUE(agent.ready()) << agent.Output();
    const std::string endpoint = agent.endpoint();
    // Made before the table, so that the lines logged during discovery are caught as well.
    testing::LogCapture log;

    UnitTable table({{5, endpoint}}, catalogue, SnmpSettings{});  // the default community
    table.Discover();
    const UnitPoller* unit = table.Find(5);
    ASSERT_NE(unit, nullptr);
    ASSERT_FALSE(unit->ModelUnknown());
    EXPECT_EQ(unit->BaseOid(), ".1.3.6.1.4.1.32109.7.4");

    // The expected boards point at the entries of `catalogue`, which must therefore stay in place
    // for the whole test.
    const BoardList expected = {{2, &catalogue[0]}, {9, &catalogue[1]}};
    ASSERT_EQ(unit->Boards(), expected);
    EXPECT_EQ(unit->BoardName(2), "PSU-48");
    EXPECT_EQ(unit->BoardName(9), "OPT-2SFP");
    EXPECT_EQ(unit->BoardName(4), "");

    // Slot 4's board is unknown to the catalogue: asked again, with 2 and 9 no longer asked.
    EXPECT_EQ(table.FetchNewBoards(), (std::map<int, BoardList>{}));
    std::vector<int> boardFetches;
    for (const auto& request : agent.Requests()) {
        // More than one OID in a GETNEXT marks a search for boards, which leaves out requests for
        // a single value.
        if (request.kind == "NEXT" && request.oids > 1) boardFetches.push_back(request.oids);
    }
    // The first search asks for 25 OIDs; with boards found in slots 2 and 9, the second asks for
    // 25 - 2 = 23.
    EXPECT_EQ(boardFetches, (std::vector<int>{25, 23})) << agent.Output();

    const int64_t before = std::time(nullptr);
    const std::map<int, int64_t> starts = table.StartTimes();
    const int64_t after = std::time(nullptr);
    ASSERT_EQ(starts.size(), 1u);
    // 3000000000 hundredths are 30000000 s. The clock is read before and after the call, so a
    // second that passes meanwhile does not fail the test.
    EXPECT_GE(starts.at(5), before - 30000000);
    EXPECT_LE(starts.at(5), after - 30000000);

    const PollResult result = table.Poll({});
    ASSERT_EQ(result.size(), 1u);
    ASSERT_EQ(result.at(5).size(), 2u);
    const BoardReadings& power = result.at(5).at(2);
    ASSERT_EQ(power.size(), 5u);
    EXPECT_DOUBLE_EQ(power[0], 25.3);
    EXPECT_DOUBLE_EQ(power[1], -0.1);
    // 4000000000 - 4294967296 = -294967296, not divided because Load has no rule.
    EXPECT_DOUBLE_EQ(power[2], double(int32_t(uint32_t(4000000000u))));
    EXPECT_DOUBLE_EQ(power[3], -5.0);
    EXPECT_DOUBLE_EQ(power[4], 12.0);

    const BoardReadings& optics = result.at(5).at(9);
    // Five readings for each of the two modules, module 1 first.
    ASSERT_EQ(optics.size(), 10u);
    // With r = 400 the sum is 3.2 + 200 - 3 = 200.2, and dividing by 10000 turns steps of 0.1 uW
    // into 0.02002 mW.
    const double r = 400;
    const std::vector<double> module1 = {31.5, 3.28, 7.1, 0.61,
                                         (double(2.0e-5f) * r * r + 0.5 * r - 3.0) / 10000};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(optics[i], module1[i]) << i;
        EXPECT_EQ(optics[5 + i], -1.0) << i;  // module 2 fails its checksum
    }
    EXPECT_TRUE(table.ChangedIds().empty());
    EXPECT_EQ(table.ReadBoard(5, 9), optics);  // the same board asked on its own

    // A clean exchange writes no line that reaches the log file; the community is never written.
    EXPECT_EQ(log.Messages(boost::log::trivial::warning), std::vector<std::string>{});
    for (const testing::LogLine& line : log.Lines()) EXPECT_EQ(line.message.find("tovask"), std::string::npos) << line;
    const std::vector<testing::LogLine> lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        testing::LogLine{boost::log::trivial::trace, endpoint + " SFP get OK"}),
              lines.end());
}

}  // namespace
}  // namespace kestal
