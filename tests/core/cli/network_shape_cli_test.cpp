// Alarms that know the network's shape, as an operator meets them with kestal-cli on simulated units:
// a silent upstream and the units behind it (set for each unit or for their group), a maintenance
// period on a group, and a reading that flaps. Each poll is a `kestal-cli poll` of its own, so that
// the journal's state is what the files hold between runs.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include "core/network/test_station.h"
#include "platform/codepage.h"
#include "support/loopback_server_process.h"
#include "support/run_process.h"
#include "support/unitsim_process.h"

namespace kestal {
namespace {

using testing::CrLf;
using testing::LoopbackAddress;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TestStation;
using testing::UnitSimProcess;

const std::string kCli = std::string(KESTAL_BIN_DIR) + "/kestal-cli";
const std::string kBoard = "board 5 = ETH-8\nparam 5 .3.0 = 400\nparam 5 .4.0 = 3300\nparam 5 .5.0 = 4\n";

std::string Units(int first, int count) {
    std::string config;
    for (int i = first; i < first + count; ++i)
        config += "[unit " + LoopbackAddress(i) + "]\ncommunity = public\nmodel = 7\n" + kBoard;
    return config;
}

std::vector<boost::json::object> JsonLines(const std::string& text) {
    std::vector<boost::json::object> objects;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) objects.push_back(boost::json::parse(line).as_object());
    return objects;
}

// "Узел" holds the upstream (id 1), "Площадка" the five units behind it (ids 2..6): units 2..4 answer
// from one simulator, units 5 and 6 from another.
class NetworkShapeCli : public ::testing::Test {
protected:
    void SetUp() override {
        StartAll();
        std::vector<std::string> lines{"[GroupNode]", "Узел", "1", Address(0, upstream_->port()), "Узел",
                                       "[GroupNode]", "Площадка"};
        for (int id = 2; id <= 6; ++id) {
            lines.push_back(std::to_string(id));
            lines.push_back(Address(id - 1, (id <= 4 ? back_ : stay_)->port()));
            lines.push_back("Мост " + std::to_string(id - 1));
        }
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        station_.Write("data.ini", Utf8ToCp1251(text));
        station_.Write("snmp.ini", "community=public\ntimeout_ms=100\nretries=1\n");
    }
    void StartAll() {
        upstream_.emplace(Units(0, 1), upstreamPort_);
        back_.emplace(Units(1, 3), backPort_);
        stay_.emplace(Units(4, 2), stayPort_);
        for (UnitSimProcess* sim : {&*upstream_, &*back_, &*stay_}) ASSERT_TRUE(sim->ready()) << sim->error();
        upstreamPort_ = upstream_->port();
        backPort_ = back_->port();
        stayPort_ = stay_->port();
    }
    static std::string Address(int index, int port) { return LoopbackAddress(index) + ":" + std::to_string(port); }
    ProcessResult Cli(std::vector<std::string> args) const {
        args.insert(args.begin(), {kCli, "--station", station_.path().string()});
        return RunProcess(args);
    }
    void Poll() {
        const ProcessResult poll = Cli({"poll"});
        ASSERT_TRUE(poll.status == 0 || poll.status == 3) << poll.err;
    }
    std::vector<boost::json::object> Events(std::vector<std::string> options = {}) {
        options.insert(options.begin(), {"events", "--json"});
        const ProcessResult events = Cli(options);
        EXPECT_EQ(events.status, 0) << events.err;
        return JsonLines(events.out);
    }
    static std::map<std::string, boost::json::object> ByUnit(const std::vector<boost::json::object>& events) {
        std::map<std::string, boost::json::object> units;
        for (const boost::json::object& event : events) units[std::string(event.at("unit").as_string())] = event;
        return units;
    }

    TestStation station_;
    std::optional<UnitSimProcess> upstream_, back_, stay_;
    int upstreamPort_ = 0, backPort_ = 0, stayPort_ = 0;
};

class UpstreamOfThePlace : public NetworkShapeCli, public ::testing::WithParamInterface<bool> {};

// The webhook's messages so far: the unit and transition of each notice, in order.
std::vector<std::string> Told(const std::filesystem::path& folder) {
    std::vector<std::string> told;
    for (int n = 1; std::filesystem::exists(folder / (std::to_string(n) + ".json")); ++n) {
        const boost::json::object post =
            boost::json::parse(testing::ReadFileBytes(folder / (std::to_string(n) + ".json"))).as_object();
        const boost::json::object batch = boost::json::parse(post.at("body").as_string()).as_object();
        for (const boost::json::value& notice : batch.at("notices").as_array())
            told.push_back(std::string(notice.at("unit").as_string()) + " " +
                           std::string(notice.at("transition").as_string()));
    }
    return told;
}

TEST_P(UpstreamOfThePlace, OneAlarmRingsForTheUpstreamAndThoseStillSilentWhenItReturnsGetTheirOwn) {
    const bool forTheGroup = GetParam();
    testing::TempFolder told;
    testing::LoopbackServerProcess hook(testing::SinkCommand("http_sink.py", told.path()));
    ASSERT_TRUE(hook.ready()) << hook.error();
    station_.Write("notify.ini", "[hook]\nkind=webhook\nurl=http://127.0.0.1:" + std::to_string(hook.port()) +
                                     "/hook\nevents=silence\n");
    if (forTheGroup) {
        ASSERT_EQ(Cli({"upstream", "--group", "Площадка", "Узел"}).status, 0);
    } else {
        for (int unit = 1; unit <= 5; ++unit)
            ASSERT_EQ(Cli({"upstream", "Мост " + std::to_string(unit), "Узел"}).status, 0);
    }
    Poll();  // every unit answers
    ASSERT_TRUE(Events().empty()) << Cli({"events"}).out;

    upstream_->Stop();
    back_->Stop();
    stay_->Stop();
    Poll();
    EXPECT_EQ(Events({"--unacked"}).size(), 1u);
    const std::vector<boost::json::object> suppressed = Events({"--suppressed"});
    ASSERT_EQ(suppressed.size(), 5u);
    for (const boost::json::object& event : suppressed) {
        EXPECT_EQ(event.at("suppressed_by").as_string(), "Узел");
        EXPECT_TRUE(event.at("quiet").as_bool());
        EXPECT_TRUE(event.at("active").as_bool());
    }
    const std::vector<boost::json::object> before = Events();
    ASSERT_EQ(before.size(), 6u);
    EXPECT_EQ(Told(told.path()), (std::vector<std::string>{"Узел begin"}));  // one message, none for the five

    // The upstream and three units behind it answer again; "Мост 4" and "Мост 5" stay silent.
    upstream_.emplace(Units(0, 1), upstreamPort_);
    back_.emplace(Units(1, 3), backPort_);
    ASSERT_TRUE(upstream_->ready() && back_->ready());
    Poll();
    const std::vector<boost::json::object> after = Events();
    ASSERT_EQ(after.size(), 6u);  // the same events: no burst of new ones
    std::map<std::string, boost::json::object> units = ByUnit(after);
    for (const std::string name : {"Мост 4", "Мост 5"}) {
        const boost::json::object& event = units.at(name);
        EXPECT_TRUE(event.at("active").as_bool()) << name;
        EXPECT_FALSE(event.at("quiet").as_bool()) << name;
        EXPECT_FALSE(event.at("acknowledged").as_bool()) << name;
        EXPECT_FALSE(event.at("raised_at").is_null()) << name;
    }
    for (const std::string name : {"Мост 1", "Мост 2", "Мост 3"}) {
        EXPECT_FALSE(units.at(name).at("active").as_bool()) << name;
        EXPECT_TRUE(units.at(name).at("quiet").as_bool()) << name;
    }
    EXPECT_FALSE(units.at("Узел").at("active").as_bool());
    // The upstream's silence (over, not acknowledged) and the two raised ones wait for the operator.
    EXPECT_EQ(Events({"--unacked"}).size(), 3u);
    // Every event began at the poll the units fell silent: nothing else changed.
    for (const boost::json::object& event : after) EXPECT_EQ(event.at("begin"), before.front().at("begin"));
    // Told now: the upstream's end and the two raised silences, in one batch.
    std::vector<std::string> messages = Told(told.path());
    std::sort(messages.begin() + 1, messages.end());
    EXPECT_EQ(messages, (std::vector<std::string>{"Узел begin", "Мост 4 begin", "Мост 5 begin", "Узел end"}));
}

INSTANTIATE_TEST_SUITE_P(SetFor, UpstreamOfThePlace, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "TheGroup" : "EachUnit"; });

TEST_F(NetworkShapeCli, EventsUnderAGroupsMaintenanceAreQuietAndOneActiveAtItsEndIsRaisedAfterIt) {
    Poll();
    // A period that ends a few seconds from now: the polls before its end are inside it.
    const std::time_t end = std::time(nullptr) + 4;
    ProcessResult add = Cli({"maintenance", "add", "--group", "Площадка", "--from", std::to_string(end - 3600),
                             "--to", std::to_string(end), "--comment", "замена плат"});
    ASSERT_EQ(add.status, 0) << add.err;
    stay_->Stop();
    Poll();
    const std::vector<boost::json::object> inside = Events({"--maintenance"});
    ASSERT_EQ(inside.size(), 2u);
    for (const boost::json::object& event : inside) EXPECT_TRUE(event.at("quiet").as_bool());
    EXPECT_TRUE(Events({"--unacked"}).empty());
    while (std::time(nullptr) <= end) ::usleep(100'000);  // bounded: the period ends in seconds
    Poll();
    const std::vector<boost::json::object> unacked = Events({"--unacked"});
    ASSERT_EQ(unacked.size(), 2u);
    for (const boost::json::object& event : unacked) {
        EXPECT_TRUE(event.at("maintenance").as_bool());
        EXPECT_GE(event.at("raised_at").as_int64(), end);
    }
}

}  // namespace
}  // namespace kestal
