// The tree of the main window on its own model: the filter box above it (typed text, the pause, Enter,
// Ctrl+F), sorting by a column's header, and the rows the operator opened and selected kept across a
// poll; against units simulated on loopback.
#include <gtest/gtest.h>
#include <wx/dataview.h>
#include <wx/uiaction.h>

#include <chrono>

#include "gui/gui_test_support.h"
#include "gui/station_window.h"
#include "ui/change_node_dlg.h"
#include "ui/log_grid.h"
#include "ui/station_tree_model.h"
#include "ui/tree_filter_box.h"
#include "ui/tree_group_list.h"
#include "ui/wx_text.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackAddress;
using testing::OnDialog;

// Север: "Узел Клин" (a power board in slot 2), "Тверь-Центр" (a switch in slot 5 with the comment
// "Шкаф у Окна"). Юг: "Ока" (an E1 board in slot 3, and a power board in slot 7 at the first signal).
class TreeFilterTest : public testing::StationWindowTest {
protected:
    void SetUp() override {
        StartUnits("[unit " + LoopbackAddress(0) + "]\nboard 2 = PSU-48\n"
                   "[unit " + LoopbackAddress(1) + "]\nboard 5 = ETH-8\n"
                   "[unit " + LoopbackAddress(2) + "]\nboard 3 = E1-4\nboard 7 = PSU-48R\nappear 7 = signal 1\n");
        WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Узел Клин", "2", Address(1), "Тверь-Центр",
                       "[GroupNode]", "Юг", "3", Address(2), "Ока"});
        OpenWindow();
        OnCore([](NodeList& list) { list.SetComment(2, 5, "Шкаф у Окна"); });
        frame->Tree()->Fill(List());  // the comment, as the unit dialog's change shows it
    }

    TreeFilterBox* Box() const { return frame->FilterBox(); }

    // Types `text` into the box as one change and waits for the pause to end.
    void Type(const std::string& text) {
        Box()->SetValue(ToWx(text));
        EXPECT_TRUE(Box()->Waiting()) << "filtered at once, without waiting for the typing to pause";
        EXPECT_TRUE(testing::RunMainLoopUntil([this] { return !Box()->Waiting(); }, 5s));
    }

    // The rows shown, a line each: two blanks of indent per level, then the name column.
    std::vector<std::string> Names() const {
        std::vector<std::string> lines;
        TreeGroupList* tree = frame->Tree();
        auto walk = [&](auto& self, const wxDataViewItem& parent, int depth) -> void {
            for (const wxDataViewItem& row : tree->Children(parent)) {
                lines.push_back(std::string(2 * depth, ' ') + tree->Text(row, 0));
                self(self, row, depth + 1);
            }
        };
        walk(walk, wxDataViewItem(), 0);
        return lines;
    }

    // The names of the rows the control shows open.
    std::vector<std::string> OpenRows() const {
        std::vector<std::string> open;
        TreeGroupList* tree = frame->Tree();
        for (const wxDataViewItem& group : tree->Children()) {
            if (tree->IsExpanded(group)) open.push_back(tree->Text(group, 0));
            for (const wxDataViewItem& unit : tree->Children(group))
                if (tree->IsExpanded(unit)) open.push_back(tree->Text(unit, 0));
        }
        return open;
    }

    // Waits until `window` has the keyboard focus (itself or a window inside it).
    static bool HasFocus(wxWindow* window) {
        return testing::RunMainLoopUntil(
            [window] {
                for (wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent())
                    if (focus == window) return true;
                return false;
            },
            5s);
    }

    const std::vector<std::string> all_{"Север", "  Узел Клин", "    2", "  Тверь-Центр", "    5", "Юг", "  Ока", "    3"};
};

TEST_F(TreeFilterTest, ShowsTheUnitsWhoseNameAddressCommentOrBoardNameHoldsTheTextAndTheirGroups) {
    EXPECT_EQ(FromWx(Box()->GetDescriptiveText()), "Поиск блока (Ctrl+F)");
    ASSERT_EQ(Names(), all_);
    struct Case {
        std::string typed;
        std::vector<std::string> shown;
        size_t units;
        std::string why;
    };
    const std::vector<Case> cases{
        {"клин", {"Север", "  Узел Клин", "    2"}, 1, "name, in another case"},
        {"ТВЕРЬ", {"Север", "  Тверь-Центр", "    5"}, 1, "name, in capitals"},
        {Address(2), {"Юг", "  Ока", "    3"}, 1, "address"},
        {"шкаф у окна", {"Север", "  Тверь-Центр", "    5"}, 1, "comment, in another case"},
        {"e1-4", {"Юг", "  Ока", "    3"}, 1, "board name, in another case"},
        {"psu", {"Север", "  Узел Клин", "    2"}, 1, "board name, part of it"},
        {"ок", {"Север", "  Тверь-Центр", "    5", "Юг", "  Ока", "    3"}, 2, "a comment and a name: both groups"},
        {"Москва", {}, 0, "no match: an empty tree"},
        {"", all_, 3, "an empty box: everything"},
    };
    for (const Case& c : cases) {
        Type(c.typed);
        EXPECT_EQ(Names(), c.shown) << c.why << ": '" << c.typed << "'";
        EXPECT_EQ(frame->Tree()->Model().ShownUnits(), c.units) << c.why;
    }
}

TEST_F(TreeFilterTest, OpensTheGroupsWithWhatItFoundAndAnEmptyBoxOpensWhatWasOpenBefore) {
    TreeGroupList* tree = frame->Tree();
    tree->Expand(tree->Children().at(1));  // "Юг", by the operator
    ASSERT_EQ(OpenRows(), (std::vector<std::string>{"Юг"}));
    Type("тверь");
    EXPECT_EQ(OpenRows(), (std::vector<std::string>{"Север"})) << "the group of what was found is open";
    // The operator selects what was found and empties the box: what was open before is open again,
    // and the row found stays selected and in sight.
    const wxDataViewItem tver = Row({"Север", "Тверь-Центр"});
    tree->Select(tver);
    Type("");
    EXPECT_EQ(Names(), all_);
    EXPECT_EQ(OpenRows(), (std::vector<std::string>{"Север", "Юг"}));
    EXPECT_EQ(tree->GetSelection(), Row({"Север", "Тверь-Центр"}));
}

// Enter in the box opens the unit dialog of the first unit found, as activating its row does, even
// before the typing has paused.
TEST_F(TreeFilterTest, EnterInTheBoxOpensTheFirstUnitFound) {
    Box()->SetFocus();
    ASSERT_TRUE(HasFocus(Box()));
    Box()->SetValue(ToWx("окна"));  // the comment of Тверь-Центр
    std::string opened;
    wxTEST_DIALOG(
        {
            wxUIActionSimulator().Char(WXK_RETURN);
            testing::RunMainLoopUntil([&] { return !opened.empty(); }, 10s);
        },
        OnDialog<ChangeNodeDlg>([&](ChangeNodeDlg& dialog) { opened = FromWx(dialog.GetTitle()); }));
    EXPECT_EQ(opened, "Тверь-Центр");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Север", "  Тверь-Центр", "    5"}));

    // In a tree sorted the other way, the first unit found is another.
    frame->Tree()->SortBy(StationTreeModel::kName, false);
    Type("о");  // "Ока", and the comment of "Тверь-Центр"
    ASSERT_EQ(Names(), (std::vector<std::string>{"Юг", "  Ока", "    3", "Север", "  Тверь-Центр", "    5"}));
    opened.clear();
    wxTEST_DIALOG(
        {
            wxUIActionSimulator().Char(WXK_RETURN);
            testing::RunMainLoopUntil([&] { return !opened.empty(); }, 10s);
        },
        OnDialog<ChangeNodeDlg>([&](ChangeNodeDlg& dialog) { opened = FromWx(dialog.GetTitle()); }));
    EXPECT_EQ(opened, "Ока");
}

TEST_F(TreeFilterTest, CtrlFPutsTheFocusInTheBox) {
    TreeGroupList* tree = frame->Tree();
    tree->SetFocus();
    ASSERT_TRUE(HasFocus(tree));
    wxUIActionSimulator().Char('f', wxMOD_CONTROL);
    EXPECT_TRUE(HasFocus(Box())) << "Ctrl+F in the tree";
    frame->Grid()->SetFocus();
    ASSERT_TRUE(HasFocus(frame->Grid()));
    wxUIActionSimulator().Char('f', wxMOD_CONTROL);
    EXPECT_TRUE(HasFocus(Box())) << "Ctrl+F in the grid";
}

// A click on a column's header sorts by it (numbers by their value), a second the other way.
TEST_F(TreeFilterTest, AClickOnAHeaderSortsByItsColumn) {
    TreeGroupList* tree = frame->Tree();
    // A real click, a little inside the header of the column.
    const auto clickHeader = [&](unsigned column) {
        const int sorted = tree->Model().SortColumn();
        const bool ascending = tree->Model().SortAscending();
        int x = 10;
        for (unsigned i = 0; i < column; ++i) x += tree->GetColumn(i)->GetWidth();
        wxUIActionSimulator mouse;
        mouse.MouseMove(tree->GetScreenPosition() + wxPoint(x, 10));
        mouse.MouseClick();
        EXPECT_TRUE(testing::RunMainLoopUntil(
            [&] { return tree->Model().SortColumn() != sorted || tree->Model().SortAscending() != ascending; }, 5s))
            << "the click on the header of column " << column << " sorted nothing";
    };
    tree->Expand(Row({"Юг"}));
    tree->Expand(Row({"Юг", "Ока"}));
    clickHeader(StationTreeModel::kName);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Север", "  Тверь-Центр", "    5", "  Узел Клин", "    2", "Юг", "  Ока",
                                                 "    3"}));
    clickHeader(StationTreeModel::kName);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Юг", "  Ока", "    3", "Север", "  Узел Клин", "    2", "  Тверь-Центр",
                                                 "    5"}));
    EXPECT_TRUE(tree->IsExpanded(Row({"Юг", "Ока"}))) << "what was open stays open";
    // A board found by a poll takes its place in the order: slot 7 before slot 3, the other way round.
    ASSERT_TRUE(sim->Signal());
    Click(ButtonLabelled("Получить параметры"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Юг", "  Ока", "    7", "    3", "Север", "  Узел Клин", "    2",
                                                 "  Тверь-Центр", "    5"}));
    EXPECT_LT(tree->GetItemRect(Row({"Юг", "Ока", "7"})).y, tree->GetItemRect(Row({"Юг", "Ока", "3"})).y);
    // By the start times: the units answered, each has one.
    clickHeader(StationTreeModel::kStartTime);
    EXPECT_EQ(tree->Model().SortColumn(), static_cast<int>(StationTreeModel::kStartTime));
    EXPECT_TRUE(tree->Model().SortAscending());
}

// What the operator opened and selected stays so across a poll that finds a new board, which shows.
TEST_F(TreeFilterTest, APollKeepsTheOpenRowsAndTheSelection) {
    TreeGroupList* tree = frame->Tree();
    tree->Expand(Row({"Юг"}));
    tree->Expand(Row({"Юг", "Ока"}));
    tree->Expand(Row({"Север"}));
    const wxDataViewItem board = Row({"Юг", "Ока", "3"});
    tree->Select(board);
    ASSERT_EQ(OpenRows(), (std::vector<std::string>{"Север", "Юг", "Ока"}));

    ASSERT_TRUE(sim->Signal());  // "Ока" gets a power board in slot 7
    Click(ButtonLabelled("Получить параметры"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Север", "  Узел Клин", "    2", "  Тверь-Центр", "    5", "Юг", "  Ока",
                                                 "    3", "    7"}));
    EXPECT_EQ(OpenRows(), (std::vector<std::string>{"Север", "Юг", "Ока"}));
    EXPECT_EQ(tree->GetSelection(), board) << "the same row, still selected";
    // The control shows the new row: it has a place on the screen below the one selected.
    const wxRect selected = tree->GetItemRect(board), added = tree->GetItemRect(Row({"Юг", "Ока", "7"}));
    EXPECT_GT(added.height, 0);
    EXPECT_GT(added.y, selected.y);

    // A poll that changes nothing leaves them so too.
    Click(ButtonLabelled("Получить параметры"));
    EXPECT_EQ(OpenRows(), (std::vector<std::string>{"Север", "Юг", "Ока"}));
    EXPECT_EQ(tree->GetSelection(), board);
}

}  // namespace
}  // namespace kestal
