/*
 * Runs real shell scripts through the sender built for a program channel, and checks what they
 * receive and how their end becomes a DeliveryResult. The fixture writes each script into its own
 * folder; the recorder leaves what it got in files there, which can be read once Send returns
 * because Send waits for the program. The other tests cover a failing status, unread input, a
 * program that never ends and one that does not exist. The scripts need /bin/sh, and two tests
 * look into /proc.
 */
#include "notify/program_sender.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

#include <boost/json.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/notify/test_notices.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The program of the channel: writes its environment, its open descriptors, its third argument and its
// input to the folder of its first argument, and ends with the status of its second.
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "env > \"$1/env\"\n"
    "ls /proc/$$/fd > \"$1/fds\"\n"
    "printf '%s' \"$3\" > \"$1/arg\"\n"
    "cat > \"$1/stdin\"\n"
    "exit \"$2\"\n";

class ProgramSenderTest : public ::testing::Test {
protected:
    // The execute bit set here is what lets the sender start the script directly; the file is
    // written anew without relying on the umask for it.
    std::filesystem::path Script(const std::string& name, const std::string& text) const {
        const std::filesystem::path path = tmp_ / name;
        testing::WriteFileBytes(path, text);
        ::chmod(path.c_str(), 0700);
        return path;
    }
    ChannelSettings Channel(std::vector<std::string> argv, int timeout = 15) const {
        ChannelSettings channel;
        channel.name = "run";
        channel.kind = ChannelKind::Program;
        channel.argv = std::move(argv);
        channel.timeoutSeconds = timeout;
        return channel;
    }
    // Entries stay whole, as NAME=value, so Contains compares complete lines: KESTAL_END= matches
    // only an empty value. A value with a line break would be split in two.
    std::vector<std::string> Environment() const {
        std::vector<std::string> lines;
        std::istringstream in(testing::ReadFileBytes(tmp_ / "env"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    testing::TempFolder tmp_;
};

TEST_F(ProgramSenderTest, TheProgramGetsTheNoticeInItsEnvironmentAndTheBatchOnItsInput) {
    // A descriptor of the station's without close-on-exec, as another library might leave one.
    const int opened = ::open("/dev/null", O_RDONLY);
    // dup2 leaves close-on-exec off on the new descriptor, so 200 would pass to the program unless
    // the sender prevents it. The number is also easy to find in the recorded listing.
    const int leaked = ::dup2(opened, 200);
    ::close(opened);
    ASSERT_EQ(leaked, 200);
    ::setenv("KESTAL_TEST_STATION_ONLY", "not for the program", 1);
    // The last argument would be split, cut at the semicolon or expanded if a shell handled it,
    // and must arrive unchanged. The secret is handed over only to show that it stays out of the
    // environment.
    const std::string recorder = Script("recorder", kRecorder).string();
    const std::unique_ptr<ChannelSender> sender =
        MakeSender(Channel({recorder, tmp_.path().string(), "0", "two words; $HOME"}), ChannelSecrets{"SECRET", "", ""});
    const DeliveryResult result = sender->Send({testing::Alarm(7), testing::Silence(NoticeTransition::Begin)}, "ST");
    ::unsetenv("KESTAL_TEST_STATION_ONLY");
    ::close(leaked);
    EXPECT_TRUE(result.delivered) << result.error;
    EXPECT_TRUE(result.answered);
    EXPECT_EQ(result.answer, "код завершения 0");

    // The batch holds notices 7 and 9: the count and the id list cover both, while the
    // single-notice variables describe the first. Its end is empty because the alarm has only
    // begun.
    const std::vector<std::string> environment = Environment();
    for (const char* line : {"KESTAL_STATION=ST", "KESTAL_COUNT=2", "KESTAL_NOTICE_IDS=7,9", "KESTAL_NOTICE_ID=7",
                             "KESTAL_TRANSITION=begin", "KESTAL_KIND=limits", "KESTAL_UNIT=U-1", "KESTAL_SLOT=2",
                             "KESTAL_BOARD=Плата", "KESTAL_PARAMETER=Uвх", "KESTAL_VALUE=48.00", "KESTAL_LOWER=0.00",
                             "KESTAL_UPPER=10.00", "KESTAL_BEGIN=2024-05-01T12:00:05+03:00", "KESTAL_END=",
                             "KESTAL_SUBJECT=Kestal ST: 2 новые тревоги"})
        EXPECT_THAT(environment, Contains(line));
    // The variable was still set while Send ran and was removed afterwards, so its absence shows
    // that the station's environment is not passed on whole.
    EXPECT_THAT(environment, Not(Contains(HasSubstr("KESTAL_TEST_STATION_ONLY"))));
    EXPECT_THAT(environment, Not(Contains(HasSubstr("SECRET"))));
    EXPECT_EQ(testing::ReadFileBytes(tmp_ / "arg"), "two words; $HOME");
    EXPECT_THAT(testing::ReadFileBytes(tmp_ / "fds"), Not(HasSubstr("200")));
    // The input carries the full batch, including the second notice's unit, which the environment
    // variables leave out.
    const boost::json::object input = boost::json::parse(testing::ReadFileBytes(tmp_ / "stdin")).as_object();
    EXPECT_EQ(input.at("count").to_number<int>(), 2);
    EXPECT_EQ(input.at("notices").as_array()[1].as_object().at("unit").as_string(), "U-2");
}

TEST_F(ProgramSenderTest, AnExitStatusOtherThanZeroIsAnsweredButNotDelivered) {
    const std::string recorder = Script("recorder", kRecorder).string();
    const DeliveryResult result =
        MakeSender(Channel({recorder, tmp_.path().string(), "3", ""}), {})->Send({testing::Alarm(1)}, "ST");
    // The program ran to its end, so there is an answer even though delivery failed. A program
    // that is stopped or cannot be started gives neither.
    EXPECT_FALSE(result.delivered);
    EXPECT_TRUE(result.answered);
    EXPECT_EQ(result.answer, "код завершения 3");
    EXPECT_EQ(result.error, "программа " + recorder + " завершилась с кодом 3");
}

TEST_F(ProgramSenderTest, AProgramThatDoesNotReadItsInputCostsTheStationNothing) {
    // More JSON than a socket's buffer holds, to a program that closes its input unread and lives on a
    // little: the writes after that fail, with no SIGPIPE to the station.
    const std::string quick = Script("quick", "#!/bin/sh\nexec 0<&-\nsleep 0.3\nexit 0\n").string();
    std::vector<NoticeItem> batch;
    for (int i = 0; i < 3000; ++i) batch.push_back(testing::Alarm(i + 1));
    const DeliveryResult result = MakeSender(Channel({quick}), {})->Send(batch, "ST");
    // The exit status of 0 decides; input left unread does not count as a failure.
    EXPECT_TRUE(result.delivered) << result.error;
}

TEST_F(ProgramSenderTest, AProgramThatHangsIsKilledWithWhatItStartedAfterTheLimit) {
    // The script starts a sleep in the background, records its process id and waits for it.
    // Killing the shell alone would leave that sleep running.
    const std::string hanging =
        Script("hang", "#!/bin/sh\nsleep 60 &\necho $! > \"$1/child\"\nwait\n").string();
    const DeliveryResult result = MakeSender(Channel({hanging, tmp_.path().string()}, 1), {})->Send({testing::Alarm(1)}, "ST");
    EXPECT_FALSE(result.delivered);
    EXPECT_FALSE(result.answered);
    EXPECT_EQ(result.error, "программа " + hanging + " не завершилась за 1 с и остановлена");

    // Its child, killed with it, is gone (or a zombie waiting for its new parent) within a bounded while.
    const std::string child = testing::ReadFileBytes(tmp_ / "child");
    ASSERT_FALSE(child.empty());
    const std::filesystem::path stat = "/proc/" + std::to_string(std::atoi(child.c_str())) + "/stat";
    // Looks up to 250 times at 20 ms intervals, about 5 seconds. The state letter follows the
    // command name in brackets, as in "(sleep) Z"; empty text means the process entry is gone.
    bool gone = false;
    for (int i = 0; i < 250 && !gone; ++i) {
        const std::string text = testing::ReadFileBytes(stat);
        gone = text.empty() || text.find(") Z ") != std::string::npos;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone);
}

TEST_F(ProgramSenderTest, AMissingProgramIsAClearError) {
    const DeliveryResult result = MakeSender(Channel({"/nonexistent/notify-me"}), {})->Send({testing::Alarm(1)}, "ST");
    EXPECT_FALSE(result.delivered);
    EXPECT_FALSE(result.answered);
    // The message must give the cause, a missing file, and not just the failed start.
    EXPECT_EQ(result.error, "не удалось запустить программу /nonexistent/notify-me: её нет");
}

}  // namespace
}  // namespace kestal
