// Maintenance periods on a station: the file read back as written, a damaged period told and kept, the
// units each period covers, the refusals that change nothing, and the file kept true when units and
// groups go.
#include "network/maintenance/maintenance_schedule.h"

#include <gtest/gtest.h>

#include "core/network/test_station.h"
#include "network/node_list.h"
#include "platform/codepage.h"
#include "platform/local_time.h"
#include "support/recording_prompter.h"

namespace kestal {
namespace {

using testing::CrLf;
using testing::FastSnmp;
using testing::RecordingPrompter;
using testing::TestStation;

int64_t Local(const std::string& text) { return ParseLocalTimeText(text).value(); }

MaintenancePeriod OnceOn(MaintenanceTarget target, const std::string& from, const std::string& to) {
    MaintenancePeriod period;
    period.target = std::move(target);
    period.from = Local(from);
    period.to = Local(to);
    return period;
}

MaintenancePeriod WeeklyOn(MaintenanceTarget target, Weekdays days, int start, int end) {
    MaintenancePeriod period;
    period.target = std::move(target);
    period.weekly = true;
    period.days = days;
    period.startMinute = start;
    period.endMinute = end;
    return period;
}

bool SamePeriod(const MaintenancePeriod& a, const MaintenancePeriod& b) {
    return a.number == b.number && a.target == b.target && a.weekly == b.weekly && a.from == b.from && a.to == b.to &&
           a.days == b.days && a.startMinute == b.startMinute && a.endMinute == b.endMinute &&
           a.comment == b.comment && a.by == b.by;
}

TEST(MaintenanceFile, ReadsBackWhatItWrote) {
    TestStation station;
    std::vector<MaintenancePeriod> periods = {
        OnceOn(MaintenanceTarget::Unit(12, "Узел = А"), "2024-05-01 22:00", "2024-05-02 02:00"),
        WeeklyOn(MaintenanceTarget::Group("Север"), 0x30, 22 * 60, 2 * 60),
        OnceOn(MaintenanceTarget::Network(), "2024-05-01 22:00", "2024-05-01 22:00"),
    };
    periods[2].from -= 30;  // seconds are kept too
    periods[0].comment = "замена платы; a=b";
    periods[1].by = "ivanov";
    for (size_t i = 0; i < periods.size(); ++i) periods[i].number = static_cast<int>(i) * 2 + 1;
    station.Write(kMaintenanceFileName, FormatMaintenanceFile(periods, 9));

    const MaintenanceFile read = ReadMaintenanceFile(station.file(kMaintenanceFileName));
    EXPECT_FALSE(read.damage);
    EXPECT_EQ(read.nextNumber, 9);
    ASSERT_EQ(read.periods.size(), periods.size());
    for (size_t i = 0; i < periods.size(); ++i) EXPECT_TRUE(SamePeriod(read.periods[i], periods[i])) << i;
}

// Unit 1 "Узел А" and 2 "Узел Б" in group "Север", unit 3 "Узел В" in "Юг".
class StationMaintenance : public ::testing::Test {
protected:
    void SetUp() override {
        station_.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Север", "1", "no address", "Узел А", "2",
                                                      "no address", "Узел Б", "[GroupNode]", "Юг", "3", "no address",
                                                      "Узел В"})));
    }
    std::string File() const { return station_.Read(kMaintenanceFileName); }

    TestStation station_;
    RecordingPrompter prompter_;
};

TEST_F(StationMaintenance, ADamagedPeriodIsToldAndKeptBesideTheNextFile) {
    const std::string damaged =
        "next=2\n"
        "period.1.group=Юг\nperiod.1.days=fri\nperiod.1.time=22:00-02:00\n"
        "period.4.all=yes\nperiod.4.days=fri\nperiod.4.time=25:00-02:00\n";
    station_.Write(kMaintenanceFileName, damaged);
    NodeList list(station_.path(), prompter_, FastSnmp(), NodeList::Access::FilesOnly);
    ASSERT_EQ(prompter_.records.size(), 1u);
    EXPECT_NE(prompter_.records[0].text.find("maintenance.ini"), std::string::npos) << prompter_.records[0].text;
    EXPECT_NE(prompter_.records[0].text.find("строка 7"), std::string::npos) << prompter_.records[0].text;
    ASSERT_EQ(list.MaintenancePeriods().size(), 1u);
    EXPECT_EQ(list.MaintenancePeriods()[0].target, MaintenanceTarget::Group("Юг"));

    const MaintenanceChange added =
        list.AddMaintenance(OnceOn(MaintenanceTarget::Unit(1, ""), "2024-05-01 22:00", "2024-05-02 02:00"));
    ASSERT_TRUE(added.Done()) << added.refused << added.failures.first;
    EXPECT_EQ(added.number, 5) << "the damaged period's number is not given again";
    EXPECT_EQ(station_.Read(std::string(kMaintenanceFileName) + ".damaged"), damaged);
    EXPECT_NE(File().find("period.1.group=Юг"), std::string::npos) << File();
    EXPECT_NE(File().find("period.5.unit_name=Узел А"), std::string::npos) << File();
}

TEST_F(StationMaintenance, CoversTheUnitsOfItsTargetUntilTheOccurrenceEnds) {
    NodeList list(station_.path(), prompter_, FastSnmp(), NodeList::Access::FilesOnly);
    ASSERT_TRUE(list.AddMaintenance(OnceOn(MaintenanceTarget::Unit(3, ""), "2024-05-03 10:00", "2024-05-03 12:00")).Done());
    // Friday 22:00 to Saturday 02:00 on the group, Friday 23:00 to 23:30 on the network.
    ASSERT_TRUE(list.AddMaintenance(WeeklyOn(MaintenanceTarget::Group("Север"), 0x10, 22 * 60, 2 * 60)).Done());
    ASSERT_TRUE(list.AddMaintenance(WeeklyOn(MaintenanceTarget::Network(), 0x10, 23 * 60, 23 * 60 + 30)).Done());

    using Covered = std::map<int, int64_t>;
    EXPECT_EQ(list.UnitsUnderMaintenance(Local("2024-05-03 11:00")), (Covered{{3, Local("2024-05-03 12:00")}}));
    EXPECT_EQ(list.UnitsUnderMaintenance(Local("2024-05-03 22:30")),
              (Covered{{1, Local("2024-05-04 02:00")}, {2, Local("2024-05-04 02:00")}}));
    // Both cover units 1 and 2: the later end counts.
    EXPECT_EQ(list.UnitsUnderMaintenance(Local("2024-05-03 23:10")),
              (Covered{{1, Local("2024-05-04 02:00")}, {2, Local("2024-05-04 02:00")}, {3, Local("2024-05-03 23:30")}}));
    EXPECT_EQ(list.UnitsUnderMaintenance(Local("2024-05-04 03:00")), Covered{});
    EXPECT_EQ(list.Maintenance()->UnitCoveredUntil(2, Local("2024-05-04 01:00")), Local("2024-05-04 02:00"));

    // A unit added to a group later is covered by its periods at once.
    const int added = list.AddNode("no address 4", "Узел Г");
    EXPECT_EQ(list.UnitsUnderMaintenance(Local("2024-05-03 23:10")).count(added), 1u);
}

TEST_F(StationMaintenance, RefusalsStoreNothing) {
    NodeList list(station_.path(), prompter_, FastSnmp(), NodeList::Access::FilesOnly);
    ASSERT_TRUE(list.AddMaintenance(WeeklyOn(MaintenanceTarget::Network(), 0x01, 60, 120)).Done());
    const std::string before = File();
    MaintenancePeriod withBreak = WeeklyOn(MaintenanceTarget::Network(), 0x01, 60, 120);
    withBreak.comment = "one\ntwo";
    const MaintenancePeriod refused[] = {
        OnceOn(MaintenanceTarget::Unit(9, ""), "2024-05-01 22:00", "2024-05-02 02:00"),
        OnceOn(MaintenanceTarget::Group("Запад"), "2024-05-01 22:00", "2024-05-02 02:00"),
        OnceOn(MaintenanceTarget::Network(), "2024-05-02 02:00", "2024-05-01 22:00"),
        OnceOn(MaintenanceTarget::Network(), "2024-05-02 02:00", "2024-05-02 02:00"),
        WeeklyOn(MaintenanceTarget::Network(), 0, 60, 120),
        withBreak,
    };
    for (const MaintenancePeriod& period : refused) {
        const MaintenanceChange change = list.AddMaintenance(period);
        EXPECT_EQ(change.number, 0);
        EXPECT_FALSE(change.refused.empty());
    }
    EXPECT_FALSE(list.RemoveMaintenance(7).refused.empty());
    EXPECT_EQ(list.MaintenancePeriods().size(), 1u);
    EXPECT_EQ(File(), before);
}

TEST_F(StationMaintenance, ReadOnlyListWritesNothing) {
    {
        NodeList list(station_.path(), prompter_, FastSnmp(), NodeList::Access::FilesOnly);
        ASSERT_TRUE(list.AddMaintenance(WeeklyOn(MaintenanceTarget::Network(), 0x01, 60, 120)).Done());
    }
    const std::string before = File();
    NodeList list(station_.path(), prompter_, FastSnmp(), NodeList::Access::ReadOnly);
    EXPECT_GT(list.AddMaintenance(WeeklyOn(MaintenanceTarget::Network(), 0x02, 60, 120)).failures.count, 0);
    EXPECT_GT(list.RemoveMaintenance(1).failures.count, 0);
    EXPECT_EQ(list.MaintenancePeriods().size(), 1u);
    EXPECT_EQ(File(), before);
}

TEST_F(StationMaintenance, RemovingAUnitDropsItsPeriodsAndThoseOfTheGroupItEmptied) {
    NodeList list(station_.path(), prompter_, FastSnmp(), NodeList::Access::FilesOnly);
    for (const MaintenanceTarget& target : {MaintenanceTarget::Unit(1, ""), MaintenanceTarget::Unit(3, ""),
                                            MaintenanceTarget::Group("Север"), MaintenanceTarget::Group("Юг"),
                                            MaintenanceTarget::Network()})
        ASSERT_TRUE(list.AddMaintenance(WeeklyOn(target, 0x7F, 0, 23 * 60)).Done());
    list.RemoveNode(1);
    list.RemoveNode(3);
    std::vector<MaintenanceTarget> left;
    for (const MaintenancePeriod& period : list.MaintenancePeriods()) left.push_back(period.target);
    EXPECT_EQ(left, (std::vector{MaintenanceTarget::Group("Север"), MaintenanceTarget::Network()}));
    EXPECT_EQ(ReadMaintenanceFile(station_.file(kMaintenanceFileName)).periods.size(), 2u);
}

TEST_F(StationMaintenance, AMapImportKeepsAUnitsPeriodsOnlyForTheSameIdUnderTheSameName) {
    // The map's units: 0 "Узел 0" in "Север", 1 "Узел А" in "Север" (the same id and name), 2 "Узел Х"
    // in "Восток" (the id of "Узел Б" under another name).
    testing::WriteFileBytes(station_.path() / "map.ini",
                            CrLf({"[Common]", "encode=utf8", "[GroupNodes]", "Name[0]=Север", "Name[1]=Восток",
                                  "[DevNodes]", "IP[0]=10.0.0.1", "Name[0]=Узел 0", "a", "b", "Kind[0]=1",
                                  "Parent[0]=Север", "IP[0]=10.0.0.2", "Name[0]=Узел А", "a", "b", "Kind[0]=1",
                                  "Parent[0]=Север", "IP[0]=10.0.0.3", "Name[0]=Узел Х", "a", "b", "Kind[0]=1",
                                  "Parent[0]=Восток"}));
    {
        NodeList list(station_.path(), prompter_, FastSnmp(), NodeList::Access::FilesOnly);
        for (const MaintenanceTarget& target : {MaintenanceTarget::Unit(1, ""), MaintenanceTarget::Unit(2, ""),
                                                MaintenanceTarget::Group("Север"), MaintenanceTarget::Group("Юг")})
            ASSERT_TRUE(list.AddMaintenance(WeeklyOn(target, 0x7F, 0, 23 * 60)).Done());
        ASSERT_TRUE(list.ImportMap(station_.path() / "map.ini"))
            << (prompter_.records.empty() ? "" : prompter_.records.back().text);
    }
    NodeList list(station_.path(), prompter_, FastSnmp(), NodeList::Access::FilesOnly);
    ASSERT_EQ(list.FindNode(1)->name, "Узел А");
    std::vector<MaintenanceTarget> left;
    for (const MaintenancePeriod& period : list.MaintenancePeriods()) left.push_back(period.target);
    EXPECT_EQ(left, (std::vector{MaintenanceTarget::Unit(1, "Узел А"), MaintenanceTarget::Group("Север")}));
}

}  // namespace
}  // namespace kestal
