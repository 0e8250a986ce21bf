// Messages of the alarm journal reaching a webhook on loopback (tests/support/http_sink.py): a
// destination that takes connections and never answers holds up no poll, and once it answers every
// message arrives, once; a station killed while a message is under way sends it at its next run, and
// what the destination had answered is not sent again.
#include <gtest/gtest.h>
#include <signal.h>

#include <boost/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "core/network/test_station.h"
#include "journal/journal_db.h"
#include "journal/notice_outbox.h"
#include "network/node_list.h"
#include "platform/codepage.h"
#include "support/loopback_server_process.h"
#include "support/recording_prompter.h"
#include "support/run_process.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using testing::CrLf;
using testing::LoopbackAddress;
using testing::LoopbackServerProcess;
using testing::RecordingPrompter;
using testing::SinkCommand;
using testing::TempFolder;
using testing::TestStation;
using testing::UnitSimProcess;

const std::string kCli = std::string(KESTAL_BIN_DIR) + "/kestal-cli";
const std::string kUnit = "[unit " + LoopbackAddress(0) +
                          "]\ncommunity = public\nmodel = 7\nboard 5 = ETH-8\nparam 5 .3.0 = 400\n"
                          "param 5 .4.0 = 3300\nparam 5 .5.0 = 4\n";

// What a sink folder holds: every notice received, by "event:transition", with how often.
std::map<std::string, int> Received(const std::filesystem::path& folder) {
    std::map<std::string, int> received;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".json") continue;
        const boost::json::object post = boost::json::parse(testing::ReadFileBytes(entry.path())).as_object();
        const boost::json::object batch = boost::json::parse(post.at("body").as_string()).as_object();
        for (const boost::json::value& notice : batch.at("notices").as_array()) {
            const boost::json::object& item = notice.as_object();
            ++received[std::to_string(item.at("event_id").as_int64()) + ":" +
                       std::string(item.at("transition").as_string())];
        }
    }
    return received;
}

class NoticeDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(unit_.ready()) << unit_.error();
        station_.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1",
                                                      LoopbackAddress(0) + ":" + std::to_string(unit_.port()),
                                                      "Узел А"})));
        station_.Write("snmp.ini", "community=public\ntimeout_ms=100\nretries=1\n");
    }
    // A sink on the port the first one had (any port for the first), writing to `folder`.
    void StartSink(const std::filesystem::path& folder, bool silent) {
        sink_.reset();
        std::vector<std::string> arguments;
        if (silent) arguments.push_back("--silent");
        if (port_ > 0) arguments.insert(arguments.end(), {"--port", std::to_string(port_)});
        sink_ = std::make_unique<LoopbackServerProcess>(SinkCommand("http_sink.py", folder, arguments));
        ASSERT_TRUE(sink_->ready()) << sink_->error();
        port_ = sink_->port();
    }
    void WriteChannel() {
        station_.Write("notify.ini", "[station]\nname=Тестовая\ncli_wait_s=5\nretry_s=1\n\n[hook]\nkind=webhook\n"
                                     "url=http://127.0.0.1:" + std::to_string(port_) + "/hook\ntimeout_s=1\n");
    }
    // Unit 1's board in slot 5: its first reading out of its limits, or inside them.
    static void SetOut(NodeList& list, bool out) { list.SetBound(1, 5, 0, out ? 1e8 : 0, 1e9); }
    testing::ProcessResult Cli(std::vector<std::string> args, std::optional<testing::SignalAt> signal = std::nullopt) const {
        args.insert(args.begin(), {kCli, "--station", station_.path().string()});
        return testing::RunProcess(args, 60s, {}, signal);
    }

    UnitSimProcess unit_{kUnit};
    TestStation station_;
    RecordingPrompter prompter_;
    std::unique_ptr<LoopbackServerProcess> sink_;
    int port_ = 0;
};

TEST_F(NoticeDeliveryTest, ADestinationThatNeverAnswersHoldsUpNoPollAndGetsEveryMessageOnceItAnswers) {
    TempFolder silent, answering;
    StartSink(silent.path(), true);
    WriteChannel();
    // The polls' clock runs a minute a poll, behind the system's: the messages are due at once.
    std::time_t now = std::time(nullptr) - 3600;
    {
        NodeList list(station_.path(), prompter_, testing::FastSnmp());
        list.SetClock([&now] { return now; });
        list.Poll();  // the board is found
        for (int poll = 0; poll < 10; ++poll) {
            SetOut(list, poll % 2 == 0);
            now += 60;
            list.Poll();
        }
        // The destination answers again on the same port.
        StartSink(answering.path(), false);
        for (int wait = 0; wait < 600 && Received(answering.path()).size() < 10; ++wait) std::this_thread::sleep_for(100ms);
    }
    const std::map<std::string, int> received = Received(answering.path());
    ASSERT_EQ(received.size(), 10u) << Cli({"notify", "status"}).out;  // five alarms, each begun and ended
    for (const auto& [notice, times] : received) EXPECT_EQ(times, 1) << notice;
    int begins = 0;
    for (const auto& [notice, times] : received) begins += notice.find(":begin") != std::string::npos;
    EXPECT_EQ(begins, 5);
}

TEST_F(NoticeDeliveryTest, AStationKilledWhileAMessageIsUnderWaySendsItAtItsNextRunAndNothingAnsweredTwice) {
    TempFolder first, silent, afterwards;
    StartSink(first.path(), false);
    WriteChannel();
    ASSERT_EQ(Cli({"poll"}).status, 0);  // the board is found
    ASSERT_EQ(Cli({"limits", "Узел А", "5", "Temp", "1000", "2000"}).status, 0);
    ASSERT_EQ(Cli({"poll"}).status, 3);  // the alarm begins, and its beginning is delivered
    ASSERT_EQ(Received(first.path()).size(), 1u);

    StartSink(silent.path(), true);
    ASSERT_EQ(Cli({"limits", "Узел А", "5", "Temp", "0", "2000"}).status, 0);
    const std::filesystem::path journal = station_.file("journal.sqlite");
    // Killed once the end is being sent: the destination has taken the connection and not answered.
    const auto endUnderWay = [&journal] {
        JournalDb db(journal, JournalDb::Access::ReadOnly);
        for (const Notice& notice : NoticeOutbox(db).OfEvent(1))
            if (notice.transition == "end" && notice.state == Notice::State::Sending) return true;
        return false;
    };
    const testing::ProcessResult killed = Cli({"poll"}, testing::SignalAt{0ms, SIGKILL, endUnderWay});
    ASSERT_EQ(killed.status, -1) << killed.err;  // killed while the end was under way

    StartSink(afterwards.path(), false);
    const testing::ProcessResult again = Cli({"poll"});
    ASSERT_EQ(again.status, 0) << again.err;
    const std::map<std::string, int> received = Received(afterwards.path());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received.begin()->first.find(":end"), std::string::npos);
    EXPECT_EQ(received.begin()->second, 1);
    EXPECT_EQ(Received(first.path()).begin()->second, 1);  // the beginning, answered, was not sent again
}

TEST_F(NoticeDeliveryTest, AnAlarmAndItsEndReachAMailServerInRussian) {
    TempFolder mail;
    LoopbackServerProcess server(SinkCommand("smtp_sink.py", mail.path()));
    ASSERT_TRUE(server.ready()) << server.error();
    station_.Write("notify.ini", "[station]\nname=Тестовая\n\n[duty]\nkind=email\nserver=127.0.0.1\nport=" +
                                     std::to_string(server.port()) + "\nsecurity=none\nsender=kestal@station.test\n"
                                     "recipients=duty@ops.test\ntimeout_s=5\n");
    ASSERT_EQ(Cli({"poll"}).status, 0);
    ASSERT_EQ(Cli({"limits", "Узел А", "5", "Temp", "1000", "2000"}).status, 0);
    ASSERT_EQ(Cli({"poll"}).status, 3);
    ASSERT_EQ(Cli({"limits", "Узел А", "5", "Temp", "0", "2000"}).status, 0);
    ASSERT_EQ(Cli({"poll"}).status, 0);
    const auto message = [&mail](int n) {
        return boost::json::parse(testing::ReadFileBytes(mail / (std::to_string(n) + ".json"))).as_object();
    };
    ASSERT_TRUE(std::filesystem::exists(mail / "2.json"));
    const std::string begun(message(1).at("subject").as_string());
    const std::string ended(message(2).at("subject").as_string());
    EXPECT_EQ(begun.rfind("Kestal Тестовая: тревога — Узел А, место 5", 0), 0u) << begun;
    EXPECT_NE(begun.find("Температура, °C = 40.00 (границы 1000.00 … 2000.00)"), std::string::npos) << begun;
    EXPECT_EQ(ended.rfind("Kestal Тестовая: тревога снята — Узел А, место 5", 0), 0u) << ended;
    EXPECT_EQ(message(2).at("charset").as_string(), "utf-8");
    EXPECT_NE(std::string(message(2).at("body").as_string()).find("Узел А"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(mail / "3.json"));  // each told once
}

}  // namespace
}  // namespace kestal
