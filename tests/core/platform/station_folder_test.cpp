/*
 * Checks which folder is taken as the station's: the --station option first, then the
 * KESTAL_STATION variable, then the folder passed as the default. The choice also removes the
 * option from the arguments, so what follows sees just the command. A failed choice has an empty
 * folder and an error text.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/station_folder.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

class StationFolderTest : public ::testing::Test {
protected:
    // A variable set in the developer's shell would otherwise decide the default case.
    void SetUp() override { ::unsetenv("KESTAL_STATION"); }
    void TearDown() override { ::unsetenv("KESTAL_STATION"); }
    testing::TempFolder tmp;
};

TEST_F(StationFolderTest, DefaultsToTheExecutableFolder) {
    std::vector<std::string> args{"poll"};
    auto choice = ChooseStationFolder(args, tmp.path());
    EXPECT_EQ(choice.folder, tmp.path());
    EXPECT_EQ(args, std::vector<std::string>{"poll"});
}

TEST_F(StationFolderTest, OptionWinsOverEnvironmentAndMissingFolderIsCreated) {
    ::setenv("KESTAL_STATION", (tmp / "from-env").c_str(), 1);
    std::vector<std::string> args{"units", "--station", (tmp / "from-option").string()};
    auto choice = ChooseStationFolder(args, tmp.path());
    EXPECT_EQ(choice.folder, tmp / "from-option");
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "from-option"));
    // Both the option and its value are taken out of the caller's list.
    EXPECT_EQ(args, std::vector<std::string>{"units"});

    std::vector<std::string> none;
    // The variable is still set from above, so without the option it comes into force.
    EXPECT_EQ(ChooseStationFolder(none, tmp.path()).folder, tmp / "from-env");
}

TEST_F(StationFolderTest, AFileInThePlaceOfTheFolderIsAnError) {
    testing::WriteFileBytes(tmp / "plain", "x");
    std::vector<std::string> args{"--station=" + (tmp / "plain").string()};
    auto choice = ChooseStationFolder(args, tmp.path());
    EXPECT_TRUE(choice.folder.empty());
    EXPECT_NE(choice.error.find("is not a folder"), std::string::npos);

    // The option as last argument has no value; this is an error, not a fall back to the default.
    std::vector<std::string> dangling{"--station"};
    EXPECT_FALSE(ChooseStationFolder(dangling, tmp.path()).error.empty());
}

}  // namespace
}  // namespace kestal
