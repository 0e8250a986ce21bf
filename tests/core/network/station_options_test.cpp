/*
 * Checks how the notify option in station.ini is read and saved. The table writes a file, loads it
 * and compares the value with the list of problems reported; the saving test rewrites files and
 * compares their bytes, since lines that belong to other options must survive.
 */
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
    std::string problem;  // "" for none
};

class StationOptionsRead : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(StationOptionsRead, ReadsTheNotifyOption) {
    TempFolder data;
    // An empty text writes nothing, so this case tests the default of a missing file, which is
    // notify on.
    if (!GetParam().file.empty()) WriteFileBytes(data / "station.ini", GetParam().file);
    const LoadedSettings<StationOptions> options = LoadStationOptions(data.path());
    EXPECT_EQ(options.values.notify, GetParam().notify);
    const std::vector<std::string> problems =
        GetParam().problem.empty() ? std::vector<std::string>{} : std::vector<std::string>{GetParam().problem};
    EXPECT_EQ(options.problems, problems);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StationOptionsRead,
    ::testing::Values(OptionsCase{"", true, ""}, OptionsCase{"notify=0\n", false, ""},
                      OptionsCase{"# c\n notify = 1 \r\n", true, ""}, OptionsCase{"rrdcached=x\n;notify=0\n", true, ""},
                      OptionsCase{"notify=off\n", true,
                                  "station.ini, строка 1: неверное значение notify=off (допустимо 1 или 0); используется 1"},
                      OptionsCase{"notify=0\n\nnotify = maybe\n", true,
                                  "station.ini, строка 3: неверное значение notify=maybe (допустимо 1 или 0); используется 1"}));

TEST(StationOptions, SavingTheOptionKeepsTheOtherLines) {
    TempFolder data;
    WriteFileBytes(data / "station.ini", "# the station\nrrdcached=unix:/run/x\nnotify=1\n");
    ASSERT_TRUE(SaveNotifyOption(data.path(), false));
    EXPECT_EQ(ReadFileBytes(data / "station.ini"), "# the station\nrrdcached=unix:/run/x\nnotify=0\n");
    EXPECT_FALSE(LoadStationOptions(data.path()).values.notify);

    // The notify lines are found as the reader finds them; the other lines keep their bytes.
    WriteFileBytes(data / "station.ini", "x=1\r\n  notify = 0\r\n# notify=0\r\nnotify=bad\r\n");
    // Two live notify lines become one, put where the first stood and ended with a plain LF; the
    // bad one at the end goes. The commented line stays, CR LF included.
    ASSERT_TRUE(SaveNotifyOption(data.path(), true));
    EXPECT_EQ(ReadFileBytes(data / "station.ini"), "x=1\r\nnotify=1\n# notify=0\r\n");

    // Without a file to edit, saving creates one.
    TempFolder empty;
    ASSERT_TRUE(SaveNotifyOption(empty.path(), true));
    EXPECT_EQ(ReadFileBytes(empty / "station.ini"), "notify=1\n");
}

}  // namespace
}  // namespace kestal
