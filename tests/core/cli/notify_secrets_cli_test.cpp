// The channels' secrets stay secret while the station works with them: a webhook's header and a
// messenger's token appear in no log, in no output of kestal-cli notify, on no process's command line
// and in no file of the station that others can read, also when a destination is unreachable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/network/test_station.h"
#include "platform/codepage.h"
#include "support/loopback_server_process.h"
#include "support/run_process.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using testing::CrLf;
using testing::LoopbackAddress;
using testing::ProcessResult;
using testing::TestStation;

const std::string kCli = std::string(KESTAL_BIN_DIR) + "/kestal-cli";
const std::string kHeaderSecret = "hdr-7Qx2-secret";
const std::string kTokenSecret = "555000:tok-9Zp4-secret";

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool HoldsSecret(const std::string& text) {
    return text.find(kHeaderSecret) != std::string::npos || text.find(kTokenSecret) != std::string::npos ||
           text.find("tok-9Zp4") != std::string::npos;
}

// The command line of every process that can be read, with its pid, where one holds a secret.
std::string CommandLinesWithSecrets() {
    std::string found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string cmdline = FileText(entry.path() / "cmdline");
        if (HoldsSecret(cmdline)) found += entry.path().filename().string() + " ";
    }
    return found;
}

TEST(NotifySecretsCli, AppearNowhereButInTheirOwnFileAndAtTheDestination) {
    testing::UnitSimProcess unit("[unit " + LoopbackAddress(0) + "]\ncommunity = public\nmodel = 7\nboard 5 = ETH-8\n"
                                 "param 5 .3.0 = 400\nparam 5 .4.0 = 3300\nparam 5 .5.0 = 4\n");
    ASSERT_TRUE(unit.ready()) << unit.error();
    testing::TempFolder received;
    testing::LoopbackServerProcess sink(testing::SinkCommand("http_sink.py", received.path()));
    ASSERT_TRUE(sink.ready()) << sink.error();
    TestStation station;
    station.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1",
                                                 LoopbackAddress(0) + ":" + std::to_string(unit.port()), "Узел А"})));
    station.Write("snmp.ini", "community=public\ntimeout_ms=100\nretries=1\n");
    // The messenger's base address is a port nobody listens on: its failures are logged.
    station.Write("notify.ini", "[station]\ncli_wait_s=3\nretry_s=1\n\n[hook]\nkind=webhook\nurl=http://127.0.0.1:" +
                                    std::to_string(sink.port()) + "/hook\nheader=X-Token\ntimeout_s=2\n\n[bot]\n"
                                    "kind=telegram\nbase_url=http://127.0.0.1:9/\nchat_id=-100\ntimeout_s=1\n");
    station.Write("notify_secrets.ini", "hook.header=" + kHeaderSecret + "\nbot.token=" + kTokenSecret + "\n");
    ::chmod(station.file("notify_secrets.ini").c_str(), 0600);
    const auto cli = [&station](std::vector<std::string> args, std::optional<testing::SignalAt> signal = std::nullopt) {
        args.insert(args.begin(), {kCli, "--station", station.path().string()});
        return testing::RunProcess(args, 60s, {}, signal);
    };

    ASSERT_EQ(cli({"poll"}).status, 0);
    ASSERT_EQ(cli({"limits", "Узел А", "5", "Temp", "1000", "2000"}).status, 0);
    std::string outputs;
    // A watching station, its command lines looked at while it runs and sends.
    std::string seenOnCommandLines;
    const ProcessResult watch = cli({"watch", "--every", "1"}, testing::SignalAt{1500ms, SIGTERM, [&] {
        seenOnCommandLines += CommandLinesWithSecrets();
        return true;
    }});
    outputs += watch.out + watch.err;
    EXPECT_EQ(seenOnCommandLines, "");
    ASSERT_FALSE(std::filesystem::is_empty(received.path())) << watch.err;  // the webhook got the alarm
    const std::string posted = FileText(received / "1.json");
    EXPECT_NE(posted.find(kHeaderSecret), std::string::npos);  // where it belongs: the destination's header

    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"notify", "status"}, {"notify", "test", "bot"}, {"notify", "test", "hook"}}) {
        const ProcessResult run = cli(command);
        outputs += run.out + run.err;
    }
    EXPECT_FALSE(HoldsSecret(outputs)) << outputs;
    EXPECT_NE(outputs.find("bot"), std::string::npos);  // the status names the channels

    for (const auto& entry : std::filesystem::recursive_directory_iterator(station.path())) {
        if (!entry.is_regular_file()) continue;
        const std::filesystem::path& path = entry.path();
        if (path.filename() == "notify_secrets.ini") {
            EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::all,
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            continue;
        }
        // The journal holds no secret either, readable or not; the logs are the station's own files.
        EXPECT_FALSE(HoldsSecret(FileText(path))) << path;
    }
}

}  // namespace
}  // namespace kestal
