#include "network/station_options.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace kestal {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

struct OptionsCase {
    std::string file;  // "" for no file
    bool notify;
    bool problem;
};

class StationOptionsRead : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(StationOptionsRead, ReadsTheNotifyOption) {
    TempFolder data;
    if (!GetParam().file.empty()) WriteFileBytes(data / "station.ini", GetParam().file);
    const StationOptions options = LoadStationOptions(data.path());
    EXPECT_EQ(options.notify, GetParam().notify);
    EXPECT_EQ(!options.problem.empty(), GetParam().problem) << options.problem;
}

INSTANTIATE_TEST_SUITE_P(Files, StationOptionsRead,
                         ::testing::Values(OptionsCase{"", true, false}, OptionsCase{"notify=0\n", false, false},
                                           OptionsCase{"# c\n notify = 1 \r\n", true, false},
                                           OptionsCase{"rrdcached=x\n;notify=0\n", true, false},
                                           OptionsCase{"notify=off\n", true, true}));

TEST(StationOptions, SavingTheOptionKeepsTheOtherLines) {
    TempFolder data;
    WriteFileBytes(data / "station.ini", "# the station\nrrdcached=unix:/run/x\nnotify=1\n");
    ASSERT_TRUE(SaveNotifyOption(data.path(), false));
    EXPECT_EQ(ReadFileBytes(data / "station.ini"), "# the station\nrrdcached=unix:/run/x\nnotify=0\n");
    EXPECT_FALSE(LoadStationOptions(data.path()).notify);

    TempFolder empty;
    ASSERT_TRUE(SaveNotifyOption(empty.path(), true));
    EXPECT_EQ(ReadFileBytes(empty / "station.ini"), "notify=1\n");
}

}  // namespace
}  // namespace kestal
