// The tree's model without its control: the rows it makes from the station's view, their order when
// sorted, what the filter leaves, and which rows an update changes.
#include "ui/station_tree_model.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/network/test_station.h"
#include "network/node_list.h"
#include "platform/codepage.h"
#include "support/recording_prompter.h"

namespace kestal {
namespace {

using testing::CrLf;
using testing::FastSnmp;
using testing::TestStation;
using Kind = StationTreeModel::Kind;

// Group "Б": "unit 10" (id 1, a switch in slot 2 and a power board in slot 10), "Unit 9" (id 2), "unit 1"
// (id 3). Group "а": "Ёлка" (id 4). Known from their files: no unit is asked.
class StationTreeModelTest : public ::testing::Test {
protected:
    StationTreeModelTest() {
        station_.Write("data.ini", Utf8ToCp1251(CrLf({"[GroupNode]", "Б", "1", "127.0.0.1:9", "unit 10", "2", "127.0.0.2:9",
                                                      "Unit 9", "3", "127.0.0.3:9", "unit 1", "[GroupNode]", "а", "4",
                                                      "127.0.0.4:9", "Ёлка"})));
        testing::WriteFileBytes(station_.rrd() / "unit 10" / "boards.txt", "2\n5\n10\n1\n");
        list_.emplace(station_.path(), prompter_, FastSnmp());
        model_ = new StationTreeModel;
        model_->SetView(StationView(*list_, {}));
    }
    ~StationTreeModelTest() override { model_->DecRef(); }

    // The rows shown, a line each: two blanks of indent per level, then the name column.
    std::vector<std::string> Names() const {
        std::vector<std::string> lines;
        auto walk = [&](auto& self, const wxDataViewItem& parent, int depth) -> void {
            for (const wxDataViewItem& row : model_->Shown(parent)) {
                lines.push_back(std::string(2 * depth, ' ') + model_->Text(row, StationTreeModel::kName));
                self(self, row, depth + 1);
            }
        };
        walk(walk, wxDataViewItem(), 0);
        return lines;
    }

    TestStation station_;
    testing::RecordingPrompter prompter_;
    std::optional<NodeList> list_;
    StationTreeModel* model_ = nullptr;
};

TEST_F(StationTreeModelTest, RowsComeInTheStationsOrderAndStandForTheirGroupUnitOrBoard) {
    EXPECT_EQ(Names(), (std::vector<std::string>{"Б", "  unit 10", "    2", "    10", "  Unit 9", "  unit 1", "а", "  Ёлка"}));
    const wxDataViewItem group = model_->Shown(wxDataViewItem()).at(0);
    const wxDataViewItem unit = model_->Shown(group).at(0);
    const wxDataViewItem board = model_->Shown(unit).at(1);
    EXPECT_EQ(model_->GroupOf(group)->nodes.size(), 3u);
    EXPECT_EQ(model_->UnitOf(unit)->id, 1);
    EXPECT_EQ(model_->UnitOf(board)->id, 1);
    EXPECT_EQ(model_->SlotOf(board), 10);
    EXPECT_EQ(model_->Text(unit, StationTreeModel::kAddress), "127.0.0.1:9");
    EXPECT_EQ(model_->Text(unit, StationTreeModel::kStartTime), "N/A");
    EXPECT_FALSE(model_->Text(board, StationTreeModel::kAddress).empty()) << "the board's name";
    EXPECT_EQ(model_->GetParent(board), unit);
    EXPECT_EQ(model_->GetParent(unit), group);
    EXPECT_FALSE(model_->GetParent(group).IsOk());
    EXPECT_TRUE(model_->IsContainer(model_->Shown(group).at(1))) << "a unit without boards may get some";
    EXPECT_FALSE(model_->IsContainer(board));
    // Known by their keys across rebuilds.
    EXPECT_EQ(model_->Find(model_->KeyOf(board)), board);
    EXPECT_EQ(model_->Find({Kind::kGroup, "а", 0, 0}), model_->Shown(wxDataViewItem()).at(1));
    EXPECT_FALSE(model_->Find({Kind::kBoard, {}, 1, 3}).IsOk());
}

TEST_F(StationTreeModelTest, SortsEachRowsChildrenByAColumnNumbersByTheirValueCaseAside) {
    model_->SortBy(StationTreeModel::kName, true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"а", "  Ёлка", "Б", "  unit 1", "  Unit 9", "  unit 10", "    2", "    10"}));
    model_->SortBy(StationTreeModel::kName, false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Б", "  unit 10", "    10", "    2", "  Unit 9", "  unit 1", "а", "  Ёлка"}));
    model_->SortBy(-1, true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Б", "  unit 10", "    2", "    10", "  Unit 9", "  unit 1", "а", "  Ёлка"}));
}

TEST_F(StationTreeModelTest, TheFilterLeavesTheUnitsThatMatchAndTheirGroups) {
    model_->SetFilter(UnitFilter("UNIT 1"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Б", "  unit 10", "    2", "    10", "  unit 1"}));
    EXPECT_EQ(model_->ShownUnits(), 2u);
    EXPECT_FALSE(model_->Find({Kind::kGroup, "а", 0, 0}).IsOk()) << "a hidden row is not found";
    model_->SetFilter(UnitFilter("елка"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"а", "  Ёлка"}));
    model_->SetFilter(UnitFilter("127.0.0.2"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Б", "  Unit 9"}));
    model_->SetFilter(UnitFilter("нет такого"));
    EXPECT_TRUE(Names().empty());
    model_->SetFilter(UnitFilter());
    EXPECT_EQ(Names().size(), 8u);
}

// A unit's alarm tells whether it waits for the operator, was acknowledged, or needs no answer (begun
// under maintenance); so does its board's.
TEST_F(StationTreeModelTest, AnAlarmSaysHowItStandsWithTheOperator) {
    for (const auto& [answer, text] : {std::pair(AlarmAnswer::Waiting, "Тревога"),
                                       std::pair(AlarmAnswer::Acknowledged, "Тревога (квитирована)"),
                                       std::pair(AlarmAnswer::Quiet, "Тревога (без квитирования)")}) {
        AlarmStates states;
        states.units[1].alarm = true;
        states.units[1].answer = answer;
        states.units[1].boards[10] = answer;
        model_->ShowAlarms(states);
        const wxDataViewItem unit = model_->Shown(model_->Shown(wxDataViewItem()).at(0)).at(0);
        EXPECT_EQ(model_->Text(unit, StationTreeModel::kState), text);
        EXPECT_EQ(model_->Text(model_->Shown(unit).at(1), StationTreeModel::kState), text);
    }
}

// Only the rows whose texts change are changed; many changes ask for a redraw instead of being told one
// by one, which the control pays for with a walk over the row's siblings each.
TEST_F(StationTreeModelTest, AlarmStatesChangeOnlyTheRowsWhoseTextChanged) {
    AlarmStates states;
    states.units[1].alarm = true;
    states.units[1].answer = AlarmAnswer::Waiting;
    states.units[1].boards[10] = AlarmAnswer::Acknowledged;
    states.units[3].silentSince = 1;
    StationTreeModel::Outcome outcome = model_->ShowAlarms(states);
    EXPECT_FALSE(outcome.reset);
    const wxDataViewItem group = model_->Shown(wxDataViewItem()).at(0);
    const wxDataViewItem unit = model_->Shown(group).at(0);
    EXPECT_EQ(model_->Text(unit, StationTreeModel::kState), "Тревога");
    EXPECT_EQ(model_->Text(model_->Shown(unit).at(1), StationTreeModel::kState), "Тревога (квитирована)");
    EXPECT_EQ(model_->Text(model_->Shown(unit).at(0), StationTreeModel::kState), "");
    EXPECT_EQ(model_->Text(model_->Shown(group).at(2), StationTreeModel::kState).rfind("Нет ответа с ", 0), 0u);
    EXPECT_EQ(model_->ColumnTexts(StationTreeModel::kState).size(), 3u);
    states.units.erase(3);
    outcome = model_->ShowAlarms(states);
    EXPECT_EQ(model_->Text(model_->Shown(group).at(2), StationTreeModel::kState), "");
    EXPECT_FALSE(outcome.reset);
    EXPECT_FALSE(outcome.redraw);
}

}  // namespace
}  // namespace kestal
