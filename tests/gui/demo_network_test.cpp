// The demonstration network of scripts/run.sh --demo, prepared by its own script and served by
// unitsim from its own configuration: a newcomer's first poll lists the readings it promises.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "gui/station_window.h"
#include "support/run_process.h"
#include "ui/log_grid.h"
#include "ui/wx_text.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;

class DemoNetworkTest : public testing::StationWindowTest {};

TEST_F(DemoNetworkTest, FirstPollListsTheReadingsOutsideTheirLimits) {
    // The demonstration's own addresses (127.0.1.x: no other test uses them; GUI tests run one at a
    // time) on a port the system chooses, so unitsim starts first and the station folder is prepared
    // for its port.
    sim = std::make_unique<testing::UnitSimProcess>(
        testing::ReadFileBytes(fs::path(KESTAL_SOURCE_DIR) / "scripts/demo/units.conf"));
    ASSERT_TRUE(sim->ready()) << sim->error();
    const int port = sim->port();
    const fs::path demoStation = station / "demo";
    ::setenv("KESTAL_DEMO_STATION", demoStation.c_str(), 1);
    ::setenv("KESTAL_DEMO_PORT", std::to_string(port).c_str(), 1);
    ::setenv("KESTAL_DEMO_BIN", KESTAL_BIN_DIR, 1);
    const testing::ProcessResult prepared =
        testing::RunProcess({"/bin/bash", std::string(KESTAL_SOURCE_DIR) + "/scripts/demo.sh", "--prepare"});
    ASSERT_EQ(prepared.status, 0) << prepared.err;

    OpenWindow(demoStation);
    const std::vector<std::string> tree = TreeLines();
    ASSERT_EQ(tree.size(), 14u) << ::testing::PrintToString(tree);
    EXPECT_EQ(tree.back(), "  Клин | 127.0.1.4:" + std::to_string(port) + " | N/A");

    frame->DoPoll();
    WaitForCore();
    log_grid::LogGrid* grid = frame->Grid();
    std::vector<std::string> rows;
    for (int row = 0; row < grid->GetNumberRows(); ++row)
        rows.push_back(FromWx(grid->GetCellValue(row, 0) + " " + grid->GetCellValue(row, 1) + " " +
                              grid->GetCellValue(row, 3)));
    EXPECT_EQ(rows, (std::vector<std::string>{"Москва-1 1 41.50", "Москва-1 5 62.00", "Москва-2 4 32.50",
                                              "Тверь 2 39.50", "Клин  N/A"}));
}

}  // namespace
}  // namespace kestal
