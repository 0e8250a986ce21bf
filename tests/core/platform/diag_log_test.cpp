// Each test sets up the process's logging core afresh and leaves it as it found it.
#include <gtest/gtest.h>

#include <boost/log/core.hpp>
#include <boost/log/sources/logger.hpp>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/diag_log.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kRotationSize = 10 * 1024 * 1024;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void FlushLog() { boost::log::core::get()->flush(); }

class DiagLogTest : public ::testing::Test {
protected:
    // The logging core is the process's: a run of the whole binary gets it back as it found it, with
    // no file sink and no filter, for the tests that capture every line.
    ~DiagLogTest() override {
        boost::log::core::get()->flush();
        boost::log::core::get()->remove_all_sinks();
        boost::log::core::get()->reset_filter();
    }
    testing::TempFolder tmp;
    fs::path data = tmp / "data";
    DiagLogger logger;
};

TEST_F(DiagLogTest, WritesTimeStampedLinesToLogZeroInAMissingDataFolder) {
    SetUpDiagLog(data.string());
    DIAG_LOG(logger, warning) << "10.0.0.5" << " SFP get ERROR";
    FlushLog();

    const std::string text = testing::ReadFileBytes(data / "log_0.log");
    const std::regex line(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}\]: 10\.0\.0\.5 SFP get ERROR\n)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

// Before, records reached the file only when the program ended: a crash lost them.
TEST_F(DiagLogTest, EachRecordIsInTheFileAsSoonAsItIsMade) {
    SetUpDiagLog(data.string());
    DIAG_LOG(logger, warning) << "10.0.0.7 get ERROR";
    EXPECT_NE(testing::ReadFileBytes(data / "log_0.log").find("10.0.0.7 get ERROR\n"), std::string::npos);
}

TEST_F(DiagLogTest, KeepsOnlyWarningAndAboveAndDropsRecordsWithoutSeverity) {
    SetUpDiagLog(data.string());
    DIAG_LOG(logger, trace) << "trace";
    DIAG_LOG(logger, debug) << "debug";
    DIAG_LOG(logger, info) << "10.0.0.5 disabled";
    DIAG_LOG(logger, warning) << "warning";
    DIAG_LOG(logger, error) << "error";
    DIAG_LOG(logger, fatal) << "fatal";
    boost::log::sources::logger plain;
    BOOST_LOG(plain) << "no severity";
    FlushLog();

    std::vector<std::string> messages;
    for (const std::string& l : Lines(testing::ReadFileBytes(data / "log_0.log")))
        messages.push_back(l.substr(l.find("]: ") + 3));
    EXPECT_EQ(messages, (std::vector<std::string>{"warning", "error", "fatal"}));
}

TEST_F(DiagLogTest, ANewStartOverwritesLogZeroFromItsBeginning) {
    testing::WriteFileBytes(data / "log_0.log", std::string(5000, 'x') + "\nold run\n");
    SetUpDiagLog(data.string());
    DIAG_LOG(logger, warning) << "10.0.0.7 runtime get BAD";
    FlushLog();

    const std::vector<std::string> lines = Lines(testing::ReadFileBytes(data / "log_0.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(lines[0].find("]: ") + 3), "10.0.0.7 runtime get BAD");
}

TEST_F(DiagLogTest, ContinuesInTheNextFileAtTenMebibytes) {
    SetUpDiagLog(data.string());
    const std::string message(4000, 'r');
    // 4000-byte records: about 2622 fill the first file; the bound leaves ample room.
    for (int i = 0; i < 4000 && !fs::exists(data / "log_1.log"); ++i) {
        DIAG_LOG(logger, warning) << message;
        if (i % 100 == 0) FlushLog();
    }
    DIAG_LOG(logger, warning) << "after rotation";
    FlushLog();

    ASSERT_TRUE(fs::exists(data / "log_1.log"));
    const std::string first = testing::ReadFileBytes(data / "log_0.log");
    EXPECT_LE(first.size(), kRotationSize);
    EXPECT_GT(first.size(), kRotationSize - 2 * message.size());
    EXPECT_EQ(first.back(), '\n');  // no record is split between two files
    const std::string second = testing::ReadFileBytes(data / "log_1.log");
    EXPECT_NE(second.find("]: after rotation\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(data / "log_2.log"));
}

// A data folder that cannot be made used to throw out of the logging statement into the caller.
TEST_F(DiagLogTest, AnUnusableDataFolderLosesRecordsWithoutDisturbingTheCaller) {
    testing::WriteFileBytes(data, "a file where the data folder should be");
    SetUpDiagLog(data.string());
    EXPECT_NO_THROW({
        DIAG_LOG(logger, warning) << "10.0.0.5 boards get ERROR 2 1";
        FlushLog();
    });
    EXPECT_EQ(testing::ReadFileBytes(data), "a file where the data folder should be");
}

}  // namespace
}  // namespace kestal
