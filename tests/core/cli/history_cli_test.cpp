// kestal-cli graph and export on a station whose unit, served by unitsim, has a board with a past.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <numeric>
#include <optional>
#include <thread>

#include "core/network/test_station.h"
#include "model/history.h"
#include "platform/codepage.h"
#include "support/loopback_socket.h"
#include "support/rrd_history.h"
#include "support/rrd_reading.h"
#include "support/run_process.h"
#include "support/temp_folder.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;
using testing::CrLf;
using testing::LoopbackAddress;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TestStation;
using testing::UnitSimProcess;

const std::string kCli = std::string(KESTAL_BIN_DIR) + "/kestal-cli";
constexpr const char* kUnit = "Узел А";

// "YYYY-MM-DD HH:MM" in local time.
std::string LocalMinute(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// One unit with a power board in slot 2 whose database holds a day of readings of 12.5 in every
// data source.
class HistoryCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.ready()) << sim_.error();
        station_.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1",
                                                      LoopbackAddress(0) + ":" + std::to_string(sim_.port()),
                                                      kUnit})));
        // A first poll creates the databases; the board's is then replaced by one with a past.
        ProcessResult poll = Cli({"poll"});
        ASSERT_EQ(poll.status, 0) << poll.err;
        const fs::path db = Rrd();
        sources_ = testing::DataSources(db);
        ASSERT_FALSE(sources_.empty());
        fs::remove(db);
        now_ = std::time(nullptr);
        const int64_t end = now_ / testing::kStep * testing::kStep;
        ASSERT_TRUE(testing::WriteHistory(db, sources_, end - 86400, end, [](int64_t, size_t) { return 12.5; }));
    }

    ProcessResult Cli(std::vector<std::string> args, const std::vector<std::string>& environment = {}) const {
        args.insert(args.begin(), {kCli, "--station", station_.path().string()});
        return RunProcess(args, std::chrono::seconds(60), environment);
    }
    fs::path Rrd() const { return station_.rrd() / kUnit / "2.rrd"; }
    fs::path Out(const std::string& name) const { return station_.path() / name; }

    UnitSimProcess sim_{"[unit " + LoopbackAddress(0) + "]\ncommunity = tovask\nboard 2 = PSU-48\n"
                        "param 2 .3.0 = 480\nparam 2 .4.0 = 121\nparam 2 .5.0 = 250\nparam 2 .6.0 = 315\n"
                        "param 2 .7.0 = 3000\n"};
    TestStation station_;
    std::vector<std::string> sources_;
    std::time_t now_ = 0;
};

TEST_F(HistoryCli, GraphDrawsThePictureWhereAsked) {
    const fs::path picture = Out("график.png");
    ProcessResult run = Cli({"graph", kUnit, "2", sources_[0], LocalMinute(now_ - 86400), std::to_string(now_ - 60),
                             picture.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = testing::ReadFileBytes(picture);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    const testing::PictureCount count = testing::CountLineColours(picture, 520);
    EXPECT_GT(count.blue, 200);
    // Drawn beside the target and renamed: nothing else is left there.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(station_.path())) entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1u);
}

TEST_F(HistoryCli, GraphOptionsDrawWhatTheWindowShows) {
    ASSERT_EQ(Cli({"limits", kUnit, "2", sources_[0], "10", "20"}).status, 0);
    ASSERT_GE(sources_.size(), 2u);
    const std::string from = std::to_string(now_ - 6 * 3600);
    const std::string to = std::to_string(now_ - 60);
    const fs::path plain = Out("plain.png");
    ASSERT_EQ(Cli({"graph", kUnit, "2", sources_[0], from, to, plain.string()}).status, 0);
    const fs::path dressed = Out("dressed.png");
    ProcessResult run = Cli({"graph", "--title", kUnit, "--limits", "2", sources_[0], "--param", sources_[1],
                             "--param", sources_[0], from, to, dressed.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    auto sum = [](const std::vector<int>& columns) { return std::accumulate(columns.begin(), columns.end(), 0); };
    // The limit lines at 10 and 20 around the readings of 12.5.
    EXPECT_GT(sum(testing::ColourColumns(dressed, 0xFF, 0x8C, 0x00, 30)), 500);
    EXPECT_LT(sum(testing::ColourColumns(plain, 0xFF, 0x8C, 0x00, 30)), 50);
    // The second parameter's line, in a colour of its own, over the first (they read the same).
    EXPECT_GT(sum(testing::ColourColumns(dressed, 0x00, 0x89, 0x7B, 30)), 300);
    EXPECT_EQ(sum(testing::ColourColumns(plain, 0x00, 0x89, 0x7B, 30)), 0);
    // The title takes rows above the plot.
    EXPECT_GT(testing::CountLineColours(dressed, 1).height, testing::CountLineColours(plain, 1).height);

    const fs::path svg = Out("график.svg");
    run = Cli({"graph", "--svg", "--compare", "--title", "--limits", kUnit, "2", sources_[0], from, to, svg.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::ReadFileBytes(svg).rfind("<?xml", 0), 0u);
    std::string why;
    EXPECT_TRUE(testing::ParsesAsXml(svg, &why)) << why;
}

TEST_F(HistoryCli, GraphOptionsAreCheckedAsItsArgumentsAre) {
    const std::string from = std::to_string(now_ - 6 * 3600);
    const std::string to = std::to_string(now_ - 60);
    const fs::path target = Out("out.png");
    struct Case { std::vector<std::string> args; std::string says; };
    const Case cases[] = {
        {{"--param", "nosuch", kUnit, "2", sources_[0], from, to}, "has no parameter nosuch"},
        {{"--bold", kUnit, "2", sources_[0], from, to}, "unknown option --bold"},
        {{kUnit, "2", sources_[0], from, to, "--param"}, "--param needs a parameter's name"},
        {{"--title", kUnit, "2", sources_[0], from}, "wrong number of arguments for graph"},
        // After "--" nothing is an option: here a unit's name.
        {{"--", "--title", "2", sources_[0], from, to}, "no unit named --title"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"graph"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.args.back() != "--param" && c.args.size() != 5) args.push_back(target.string());
        ProcessResult run = Cli(args);
        EXPECT_EQ(run.status, 2) << c.says << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(target)) << c.says;
    }
}

TEST_F(HistoryCli, ExportWritesTheUsersDecimalComma) {
    const fs::path file = Out("выгрузка.csv");
    ProcessResult run = Cli({"export", kUnit, "2", std::to_string(now_ - 6 * 3600), std::to_string(now_ - 60),
                             file.string()},
                            {"LC_ALL=ru_RU.UTF-8"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = testing::ReadFileBytes(file);
    std::string header = "\xEF\xBB\xBFВремя;";
    for (const std::string& ds : sources_) header += "\"" + ds + "\";";
    EXPECT_EQ(text.substr(0, header.size() + 1), header + "\n");
    std::string row = ";";
    for (size_t i = 0; i < sources_.size(); ++i) row += "12,5;";
    EXPECT_NE(text.find(row + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("12.5"), std::string::npos) << text;
}

TEST_F(HistoryCli, FormerBoardIsReachedByItsSlot) {
    // Slot 7 held a power board once: its record and its database remain, the unit has no board there.
    const fs::path folder = station_.rrd() / kUnit;
    fs::copy_file(Rrd(), folder / "7.rrd");
    testing::WriteFileBytes(folder / "boards.txt", testing::ReadFileBytes(folder / "boards.txt") + "7\n1\n");
    const fs::path file = Out("former.csv");
    ProcessResult run = Cli({"export", kUnit, "7", std::to_string(now_ - 6 * 3600), std::to_string(now_ - 60),
                             file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string row = ";";
    for (size_t i = 0; i < sources_.size(); ++i) row += "12.5;";
    EXPECT_NE(testing::ReadFileBytes(file).find(row + "\n"), std::string::npos) << testing::ReadFileBytes(file);
}

// Before, every command opened the station by asking each unit: limits, graphs and exports waited for
// silent units and answered otherwise than with the units up.
TEST_F(HistoryCli, LimitsGraphAndExportAskNoUnitAndAnswerAsWithTheUnitUp) {
    const std::vector<std::string> limits{"limits", kUnit, "2"};
    const ProcessResult up = Cli(limits);
    ASSERT_EQ(up.status, 0) << up.err;
    // The unit's address now leads to a socket that only counts what it gets.
    testing::LoopbackSocket silent(LoopbackAddress(1));
    ASSERT_NE(silent.port(), 0);
    station_.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1", silent.Endpoint(), kUnit})));
    const ProcessResult down = Cli(limits);
    EXPECT_EQ(down.status, 0) << down.err;
    EXPECT_EQ(down.out, up.out);
    const std::string from = std::to_string(now_ - 6 * 3600);
    const std::string to = std::to_string(now_ - 60);
    EXPECT_EQ(Cli({"graph", kUnit, "2", sources_[0], from, to, Out("g.png").string()}).status, 0);
    EXPECT_EQ(Cli({"export", kUnit, "2", from, to, Out("e.csv").string()}).status, 0);
    EXPECT_TRUE(fs::exists(Out("g.png")));
    EXPECT_TRUE(fs::exists(Out("e.csv")));
    int datagrams = 0;
    char buffer[2048];
    while (recv(silent.fd(), buffer, sizeof buffer, MSG_DONTWAIT) >= 0) ++datagrams;
    EXPECT_EQ(datagrams, 0);
}

TEST_F(HistoryCli, RefusedRequestsWriteNothing) {
    const std::string past = std::to_string(now_ - 3600);
    const std::string earlier = std::to_string(now_ - 7200);
    const std::string future = std::to_string(now_ + 3600);
    const std::string later = std::to_string(now_ + 7200);
    struct Case {
        std::vector<std::string> args;  // with "FILE" for the target
        int status;
        std::string says;
    };
    const Case cases[] = {
        {{"graph", kUnit, "2", "$P", past, future, "FILE"}, 1, "Внимание: Некорректно введено время: нельзя построить график позднее текущего времени!"},
        // The first check wins: an end in the future before a start after the end.
        {{"export", kUnit, "2", later, future, "FILE"}, 1, "позднее текущего времени"},
        {{"export", kUnit, "2", past, earlier, "FILE"}, 1, "Внимание: Некорректно введено время: конечное время меньше начального!"},
        {{"graph", kUnit, "2", "$P", past, past, "FILE"}, 1, "Внимание: Некорректно введено время: конечное время равно начальному!"},
        {{"export", "Узел Я", "2", earlier, past, "FILE"}, 2, "no unit named Узел Я"},
        {{"export", kUnit, "9", earlier, past, "FILE"}, 2, "no board in slot 9"},
        {{"graph", kUnit, "2", "nosuch", earlier, past, "FILE"}, 2, "no parameter nosuch"},
        {{"graph", kUnit, "2", "$P", "2026-02-30 10:00", past, "FILE"}, 2, "not a time: 2026-02-30 10:00"},
        {{"export", kUnit, "2", "10:00", past, "FILE"}, 2, "not a time: 10:00"},
        {{"export", kUnit, "two", earlier, past, "FILE"}, 2, "not a slot number: two"},
        // Before, RRDtool took a time before 1970 as an offset and wrote another period with status 0,
        // and the extremes overflowed the period's length.
        {{"export", kUnit, "2", "-3600", past, "FILE"}, 2, "not a time from 1970 to 9999: -3600"},
        {{"graph", kUnit, "2", "$P", "1969-12-31 23:00", past, "FILE"}, 2, "not a time from 1970 to 9999: 1969-12-31"},
        {{"graph", kUnit, "2", "$P", "-9223372036854775808", past, "FILE"}, 2, "not a time from 1970 to 9999"},
        {{"export", kUnit, "2", "9223372036854775807", past, "FILE"}, 2, "not a time from 1970 to 9999"},
        // Before, a graph without a file name was drawn into the station's rrd/1.png with status 0.
        {{"graph", kUnit, "2", "$P", earlier, past, ""}, 2, "no file named for the picture"},
        {{"export", kUnit, "2", earlier, past, ""}, 2, "no file named for the export"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        const fs::path target = Out(args[0] == "graph" ? "out.png" : "out.csv");
        for (std::string& a : args) {
            if (a == "FILE") a = target.string();
            if (a == "$P") a = sources_[0];
        }
        ProcessResult run = Cli(args);
        EXPECT_EQ(run.status, c.status) << args[4] << " " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(target)) << args[4];
        EXPECT_FALSE(fs::exists(station_.rrd() / kGraphPictureName)) << args[4];
    }

    // A database RRDtool cannot read: RRDtool's error on the error output, status 1, no file.
    testing::WriteFileBytes(Rrd(), "not a database");
    for (const std::string command : {"graph", "export"}) {
        std::vector<std::string> args = {command, kUnit, "2", earlier, past, Out("out").string()};
        if (command == "graph") args.insert(args.begin() + 3, sources_[0]);
        ProcessResult run = Cli(args);
        EXPECT_EQ(run.status, 1) << command << " " << run.err;
        EXPECT_NE(run.err.find("Message: "), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(Out("out"))) << command;
    }
}

// What FILE is when graph or export writes it.
enum class OutputKind {
    kFifo,            // a FIFO a process reads
    kUnreadFifo,      // a FIFO nobody reads
    kCharDevice,      // a character device made with mknod (the system's null device)
    kLinkToFile,      // a symbolic link to a regular file
    kLinkToNothing,   // a symbolic link to a name not taken yet
    kLinkToOwnOutput  // a symbolic link to the program's own standard output
};

// The read end of a FIFO, opened before any writer so that one finds a reader, and read on a thread
// of its own until the writer has come and gone, or until the writer is known to have ended without
// coming.
class FifoReader {
public:
    explicit FifoReader(const fs::path& fifo) : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ >= 0) thread_ = std::thread([this] { Read(); });
    }
    ~FifoReader() {
        Finish();
        if (fd_ >= 0) ::close(fd_);
    }
    bool open() const { return fd_ >= 0; }
    // The writer has ended: what it wrote, all of it.
    std::string Finish() {
        writerEnded_ = true;
        if (thread_.joinable()) thread_.join();
        return read_;
    }

private:
    void Read() {
        char buffer[8192];
        for (;;) {
            // Until a writer has opened and closed the FIFO, poll reports nothing (no hang-up).
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) {
                if (writerEnded_) return;
                continue;
            }
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) read_.append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EAGAIN) return;
        }
    }

    int fd_;
    std::atomic<bool> writerEnded_{false};
    std::string read_;
    std::thread thread_;
};

class HistoryCliOutput : public HistoryCli, public ::testing::WithParamInterface<OutputKind> {};

// Before, either command put a regular file in the place of a FIFO, a device or a link (as root it
// deleted /dev/stdout) with status 0, and left the link's target as it was.
TEST_P(HistoryCliOutput, KeepsWhatFileIs) {
    const OutputKind kind = GetParam();
    const std::string from = std::to_string(now_ - 6 * 3600);
    const std::string to = std::to_string(now_ - 60);
    for (const std::string command : {"export", "graph"}) {
        SCOPED_TRACE(command);
        const testing::TempFolder folder;
        const fs::path file = folder / "out";
        const fs::path target = folder / "target";
        std::optional<FifoReader> reader;
        bool written = true;  // the command is to write FILE, else to refuse it with status 1
        switch (kind) {
            case OutputKind::kFifo:
            case OutputKind::kUnreadFifo:
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
                if (kind == OutputKind::kFifo) reader.emplace(file);
                written = kind == OutputKind::kFifo;
                ASSERT_TRUE(!reader || reader->open());
                break;
            case OutputKind::kCharDevice: {
                if (::mknod(file.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                    GTEST_SKIP() << "mknod is not permitted here: " << std::strerror(errno);
                // On a file system mounted without devices the device cannot be opened: refused.
                struct statvfs system {};
                ASSERT_EQ(::statvfs(folder.path().c_str(), &system), 0);
                written = (system.f_flag & ST_NODEV) == 0;
                break;
            }
            case OutputKind::kLinkToFile:
                testing::WriteFileBytes(target, "the old content");
                fs::create_symlink("target", file);
                break;
            case OutputKind::kLinkToNothing:
                fs::create_symlink("target", file);
                break;
            case OutputKind::kLinkToOwnOutput:
                fs::create_symlink("/proc/self/fd/1", file);
                break;
        }
        struct stat before {};
        ASSERT_EQ(::lstat(file.c_str(), &before), 0);
        std::vector<std::string> args = {command, kUnit, "2", from, to, file.string()};
        if (command == "graph") args.insert(args.begin() + 3, sources_[0]);
        const ProcessResult run = Cli(args);
        const std::string fifoGot = reader ? reader->Finish() : std::string();
        EXPECT_EQ(run.status, written ? 0 : 1) << run.err;
        if (!written) {
            EXPECT_NE(run.err.find(file.string() + ": "), std::string::npos) << run.err;
        }

        struct stat after {};
        ASSERT_EQ(::lstat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        const std::string magic = command == "export" ? "\xEF\xBB\xBF" : "\x89PNG";
        switch (kind) {
            case OutputKind::kFifo:
                EXPECT_EQ(fifoGot.substr(0, magic.size()), magic);
                break;
            case OutputKind::kLinkToFile:
            case OutputKind::kLinkToNothing:
                EXPECT_EQ(fs::read_symlink(file), "target");
                EXPECT_EQ(testing::ReadFileBytes(target).substr(0, magic.size()), magic);
                // The target was replaced beside itself: nothing else is left in its folder.
                EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
                break;
            case OutputKind::kLinkToOwnOutput:
                EXPECT_EQ(run.out.substr(0, magic.size()), magic);
                break;
            case OutputKind::kUnreadFifo:
                EXPECT_NE(run.err.find("no process reads this FIFO"), std::string::npos) << run.err;
                break;
            case OutputKind::kCharDevice:
                break;
        }
    }
}

std::string OutputKindName(const ::testing::TestParamInfo<OutputKind>& info) {
    static const char* const kNames[] = {"Fifo", "UnreadFifo", "CharDevice", "LinkToFile", "LinkToNothing",
                                         "LinkToOwnOutput"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Outputs, HistoryCliOutput,
                         ::testing::Values(OutputKind::kFifo, OutputKind::kUnreadFifo, OutputKind::kCharDevice,
                                           OutputKind::kLinkToFile, OutputKind::kLinkToNothing,
                                           OutputKind::kLinkToOwnOutput),
                         OutputKindName);

}  // namespace
}  // namespace kestal
