// Units reached through another unit: upstream.ini read and written, the upstreams in effect, the
// settings refused (nothing stored), and the file kept true as units and groups go.
#include "network/upstream/upstream_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/network/test_station.h"
#include "network/node_list.h"
#include "platform/codepage.h"
#include "support/recording_prompter.h"

namespace kestal {
namespace {

using testing::CrLf;
using testing::FastSnmp;
using testing::RecordingPrompter;
using testing::TestStation;

// Builds the expected settings through the setters, so that what the parser returns is compared
// with something the parser did not make.
UpstreamSettings Settings(std::map<int, int> units, std::map<std::string, int> groups) {
    UpstreamSettings settings;
    for (const auto& [id, upstream] : units) settings.SetUnit(id, upstream);
    for (const auto& [group, upstream] : groups) settings.SetGroup(group, upstream);
    return settings;
}

TEST(UpstreamFile, ReadsEveryGoodLineAndNamesTheFirstBadOne) {
    struct Case {
        std::string text;
        UpstreamSettings settings;
        int damagedLine;  // 0: none
    };
    // Empty lines and lines starting with # are skipped, and spaces or a CR around key and number
    // are dropped, while a space inside a group name is kept. When a key comes twice the later
    // line wins and this is no damage: unit 3 ends at 2. The number must fill the whole value, so
    // both an empty value and 1x are damage.
    const std::vector<Case> cases{
        {"", {}, 0},
        {"# через узел\n\nunit.3=1\n unit.12 = 7 \r\ngroup.Юг=3\ngroup.Юг Север=12\n",
         Settings({{3, 1}, {12, 7}}, {{"Юг", 3}, {"Юг Север", 12}}), 0},
        {"unit.3=1\nunit.3=2\n", Settings({{3, 2}}, {}), 0},
        {"unit.x=1\nunit.4=1\n", Settings({{4, 1}}, {}), 1},
        {"unit.4=1\nunit.5=два\n", Settings({{4, 1}}, {}), 2},
        {"unit.4=\n", {}, 1},
        {"unit.4=1x\n", {}, 1},
        {"node.4=1\n", {}, 1},
        {"unit.4 1\ngroup.Юг=1\n", Settings({}, {{"Юг", 1}}), 1},
        {"group.=1\n", {}, 1},
        {"group.Юг=нет\n", {}, 1},
        {"unit.4=1\ngroup.A=1\nunit=2\nunit.5\n", Settings({{4, 1}}, {{"A", 1}}), 3},
    };
    for (const Case& c : cases) {
        TestStation station;
        station.Write("upstream.ini", c.text);
        const UpstreamFile file = ReadUpstreamFile(station.file("upstream.ini"));
        EXPECT_EQ(file.settings, c.settings) << c.text;
        EXPECT_EQ(file.damage ? file.damage->line : 0, c.damagedLine) << c.text;
    }
    // A file that does not exist is no damage. The temporary station lives to the end of the full
    // expression, so its folder is there while the file is looked for.
    EXPECT_FALSE(ReadUpstreamFile(TestStation().file("upstream.ini")).damage);

    // The text has units before groups, with units in number order: 3 comes before 12, which
    // sorting as text would turn round. An upstream of -1 has to survive writing and reading like
    // the others.
    const UpstreamSettings settings = Settings({{12, 7}, {3, -1}}, {{"Юг", 3}, {"Север", 12}});
    EXPECT_EQ(settings.Format(), "unit.3=-1\nunit.12=7\ngroup.Север=12\ngroup.Юг=3\n");
    TestStation station;
    station.Write("upstream.ini", settings.Format());
    EXPECT_EQ(ReadUpstreamFile(station.file("upstream.ini")).settings, settings);
}

// "Север": А (1), Б (2), В (3); "Юг": Г (4), Д (5).
class UpstreamTest : public ::testing::Test {
protected:
    // The list reads data.ini when it is opened, so the file is written before each test body.
    // After its name line a group has three lines for each unit: number, address, name. This file
    // is in code page 1251, while the tests write upstream.ini with the bytes of their own
    // literals.
    void SetUp() override {
        station_.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1", "127.0.0.1:9", "А", "2",
                                                      "127.0.0.2:9", "Б", "3", "127.0.0.3:9", "В", "[GroupNode]",
                                                      "Юг", "4", "127.0.0.4:9", "Г", "5", "127.0.0.5:9", "Д"})));
    }
    // Each call makes a new list over the same folder, so a second list knows of the first one's
    // changes only through the files.
    std::unique_ptr<NodeList> Open(NodeList::Access access = NodeList::Access::FilesOnly) {
        return std::make_unique<NodeList>(station_.path(), prompter_, FastSnmp(), access);
    }
    std::string File() const { return station_.Read("upstream.ini"); }

    // The lists are locals of the test bodies, so they are gone before the folder and the prompter
    // they were opened with.
    TestStation station_;
    RecordingPrompter prompter_;
};

TEST_F(UpstreamTest, OwnSettingWinsOverTheGroupsWhichSkipsItsUpstreamAndAllOutliveTheList) {
    {
        auto list = Open();
        ASSERT_TRUE(list->SetGroupUpstream("Юг", 4).Taken());
        EXPECT_EQ(list->Upstreams(), (std::map<int, int>{{5, 4}}));  // Г serves its own group
        ASSERT_TRUE(list->SetGroupUpstream("Север", 4).Taken());
        ASSERT_TRUE(list->SetUpstream(2, 1).Taken());
        ASSERT_TRUE(list->SetUpstream(5, 3).Taken());
        // Units 2 and 5 go by their own settings, 1 and 3 take 4 from their group, and 4 is absent
        // because it is the upstream of its own group.
        EXPECT_EQ(list->Upstreams(), (std::map<int, int>{{1, 4}, {2, 1}, {3, 4}, {5, 3}}));
        // The file holds the settings as given, not the upstreams worked out from them: units 1
        // and 3 have no line of their own.
        EXPECT_EQ(File(), "unit.2=1\nunit.5=3\ngroup.Север=4\ngroup.Юг=4\n");
        // Removing the own setting brings the group's back.
        const UpstreamChange none = list->SetUpstream(5, std::nullopt);
        EXPECT_TRUE(none.Taken());
        EXPECT_EQ(none.failures.count, 0);
        EXPECT_EQ(list->Upstreams().at(5), 4);
    }
    // The first list ended with its scope, so everything checked from here on came from the file.
    auto list = Open(NodeList::Access::ReadOnly);
    EXPECT_EQ(list->Upstreams(), (std::map<int, int>{{1, 4}, {2, 1}, {3, 4}, {5, 4}}));
    EXPECT_EQ(list->OwnUpstream(2), 1);
    // Only an entry of the unit itself is told here; that unit 1 is reached through 4 by its group
    // does not count.
    EXPECT_EQ(list->OwnUpstream(1), std::nullopt);
    EXPECT_EQ(list->GroupUpstream("Север"), 4);
    EXPECT_EQ(list->GroupUpstream("Запад"), std::nullopt);
    // A list that only reads writes nothing, and says so.
    const UpstreamChange change = list->SetUpstream(1, 3);
    // Taken means that the setting passed the checks, while failures counts what could not be
    // stored. The two are separate: here the setting is accepted and one failure is counted.
    EXPECT_TRUE(change.Taken());
    EXPECT_EQ(change.failures.count, 1);
    EXPECT_EQ(File(), "unit.2=1\ngroup.Север=4\ngroup.Юг=4\n");
    // The failed write is told through the returned value alone; the prompter hears nothing.
    EXPECT_TRUE(prompter_.records.empty());
}

TEST_F(UpstreamTest, RefusedSettingsStoreNothingAndSayWhy) {
    // В is reached through Г; А through Б, Б through В.
    station_.Write("upstream.ini", "unit.1=2\nunit.2=3\nunit.3=4\n");
    auto list = Open();
    const std::map<int, int> before = list->Upstreams();
    // The three chained units are 1, 2 and 3. Units 4 and 5 have no upstream, as their group has
    // no setting yet.
    ASSERT_EQ(before.size(), 3u);
    struct Case {
        std::function<UpstreamChange(NodeList&)> set;
        std::string refusal;
    };
    // The loops are found with the new setting in place of the old one. Putting 3 through 1
    // replaces 3 → 4, and the chain 3 → 1 → 2 → 3 closes. A unit or group that does not exist is
    // refused too, whether it is the one being set or the one to go through.
    const std::vector<Case> cases{
        {[](NodeList& l) { return l.SetUpstream(9, 1); }, "Блок с номером 9 не найден."},
        {[](NodeList& l) { return l.SetUpstream(5, 9); }, "Блок с номером 9, через который указан доступ, не найден."},
        {[](NodeList& l) { return l.SetGroupUpstream("Запад", 1); }, "Группа «Запад» не найдена."},
        {[](NodeList& l) { return l.SetGroupUpstream("Юг", 9); }, "Блок с номером 9, через который указан доступ"},
        {[](NodeList& l) { return l.SetUpstream(5, 5); }, "Блок «Д» не может быть доступен через самого себя."},
        {[](NodeList& l) { return l.SetUpstream(3, 1); }, "Цепочка «В» → «А» → «Б» → «В» замкнута"},
        {[](NodeList& l) { return l.SetUpstream(4, 3); }, "Цепочка «Г» → «В» → «Г» замкнута"},
        // Through the group: Г would be reached through А, which is reached through Б, В and Г.
        {[](NodeList& l) { return l.SetGroupUpstream("Юг", 1); }, "Цепочка «Г» → «А» → «Б» → «В» → «Г» замкнута"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // All cases share one list, so a refused setting that left a trace would spoil the cases
        // after it. That is why the file, the upstreams and the group's setting are all compared
        // after each.
        const UpstreamChange change = cases[i].set(*list);
        EXPECT_FALSE(change.Taken()) << i;
        EXPECT_NE(change.refusal.find(cases[i].refusal), std::string::npos) << i << ": " << change.refusal;
        EXPECT_NE(change.refusal.find("Настройка не сохранена."), std::string::npos) << i << ": " << change.refusal;
        EXPECT_EQ(File(), "unit.1=2\nunit.2=3\nunit.3=4\n") << i;
        EXPECT_EQ(list->Upstreams(), before) << i;
        EXPECT_EQ(list->GroupUpstream("Юг"), std::nullopt) << i;
    }
    // The group's setting that closes nothing: Д through А; Г, its own upstream's way, is left out.
    ASSERT_TRUE(list->SetGroupUpstream("Юг", 4).Taken());
    // With Г as the upstream of its own group only Д takes the setting, and the chain 1 → 2 → 3 →
    // 4 ends at 4 instead of closing.
    EXPECT_EQ(list->Upstreams().count(4), 0u);
}

TEST_F(UpstreamTest, DamagedLinesAreToldLeftOutAndKeptAsideBeforeTheNextWrite) {
    const std::string damaged = "unit.1=2\nunit.x=3\ngroup.Юг=1\nunit.9=1\nunit.4=5\nunit.5=4\n";
    station_.Write("upstream.ini", damaged);
    auto list = Open();
    // The chain Г → Д → Г is broken at the line read last.
    EXPECT_EQ(list->Upstreams(), (std::map<int, int>{{1, 2}, {4, 5}, {5, 1}}));
    // One message covers the whole opening, however many lines were left out. Unit 5, having lost
    // its own entry, falls back to its group's 1, which is why it is still among the upstreams
    // above.
    ASSERT_EQ(prompter_.records.size(), 1u);
    const std::string& text = prompter_.records[0].text;
    EXPECT_NE(text.find(station_.file("upstream.ini").string()), std::string::npos) << text;
    EXPECT_NE(text.find("строка 2"), std::string::npos) << text;
    EXPECT_EQ(File(), damaged);  // nothing written by opening
    ASSERT_TRUE(list->SetUpstream(3, 2).Taken());
    // The next write stores only what was in effect plus the new entry. The entries for units x
    // and 9 and the one that closed the loop are gone, and the group line moves after the units.
    EXPECT_EQ(File(), "unit.1=2\nunit.3=2\nunit.4=5\ngroup.Юг=1\n");
    // The copy has the old bytes unchanged, so the lines dropped from upstream.ini can still be
    // looked up.
    EXPECT_EQ(station_.Read("upstream.ini.damaged"), damaged);
}

TEST_F(UpstreamTest, ARemovedUnitTakesEveryEntryNamingItAndAGroupGoneTakesItsOwn) {
    station_.Write("upstream.ini", "unit.1=2\nunit.3=2\nunit.5=3\ngroup.Юг=1\n");
    auto list = Open();
    EXPECT_EQ(list->RemoveNode(2).count, 0);
    // Units 1 and 3 were reached through 2, so their entries go with it. The line unit.5=3 stays,
    // because unit 3 itself is still there.
    EXPECT_EQ(File(), "unit.5=3\ngroup.Юг=1\n");
    EXPECT_EQ(list->Upstreams(), (std::map<int, int>{{4, 1}, {5, 3}}));
    list->RemoveNode(4);
    // No entry names unit 4 and the group still has unit 5, so nothing in the file changes.
    EXPECT_EQ(File(), "unit.5=3\ngroup.Юг=1\n");
    list->RemoveNode(5);  // the group goes with its last unit
    EXPECT_EQ(File(), "");
    EXPECT_TRUE(list->Upstreams().empty());
    EXPECT_TRUE(prompter_.records.empty());
}

// Before, a unit added by hand was reached through nothing until the list was opened again.
TEST_F(UpstreamTest, AUnitAddedByHandTakesItsGroupsSetting) {
    auto list = Open();
    // One unit is added before the group's setting and one after it, and both have to end up
    // behind unit 1. The setting needs a group that exists, so an addition comes first. The
    // numbers are given by the list, so the expected map uses the returned ones.
    const int first = list->AddNode("127.0.0.9:9", "Е");
    ASSERT_TRUE(list->SetGroupUpstream(kUserGroupName, 1).Taken());
    const int second = list->AddNode("127.0.0.10:9", "Ж");
    EXPECT_EQ(list->Upstreams(), (std::map<int, int>{{first, 1}, {second, 1}}));
}

}  // namespace
}  // namespace kestal
