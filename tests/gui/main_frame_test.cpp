/*
 * Opens the main window on a temporary station folder and checks its menus, layout, status line,
 * first poll and closing through the real widgets. SetUp gives each test a window of its own.
 * Loading and polling end while the event loop runs, so a test that reads their results first goes
 * through WaitUntilLoaded, or calls DoPoll and then WaitForCore. The closing tests watch the weak
 * reference to the frame, which turns null once the window is destroyed, and TearDown relies on
 * the same thing.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

#include <tuple>
#include <vector>

#include "gui/gui_test_support.h"
#include "support/temp_folder.h"
#include "ui/log_grid.h"
#include "ui/main_frame.h"
#include "ui/tree_group_list.h"
#include "ui/wx_text.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using testing::ExpectMessageBox;
using testing::SeenMessageBox;

constexpr const char* kCloseQuestion =
    "Вы действительно хотите закрыть программу? При закрытой программе показания собираться не будут.";

class MainFrameTest : public ::testing::Test {
protected:
    // The frame gets the station folder in its constructor, so the shipped data has to be there
    // before it is made. The final yield lets the pending size and show events run, so that tests
    // start from a laid out window.
    void SetUp() override {
        testing::ProvideShippedData(station.path());
        frame = new MainFrame("Kestal", station.path());
        frame->SetSize(wxSize(800, 600));
        frame->Centre(wxBOTH);
        frame->Show(true);
        wxYield();
    }
    // A test that closed the window leaves `frame` null, and Destroy must not be called then. For
    // a live window Destroy may put off the deletion, so the yield gives pending events a turn
    // while the station folder still exists.
    void TearDown() override {
        if (frame) frame->Destroy();
        wxYield();
    }

    // The window's buttons, in the order they were made, wherever they lie within it.
    std::vector<wxButton*> Buttons() const {
        std::vector<wxButton*> buttons;
        // A lambda cannot name itself, so it takes itself as its first argument to recurse. A
        // button is added before its own children are searched, which gives the fixed order the
        // tests index: 0 poll, 1 period, 2 add.
        const auto collect = [&buttons](auto& self, wxWindow* parent) -> void {
            for (wxWindow* child : parent->GetChildren()) {
                if (auto* button = dynamic_cast<wxButton*>(child)) buttons.push_back(button);
                // Dialogs can be children of the frame too; stopping at top-level windows keeps
                // their buttons out of the list.
                if (!child->IsTopLevel()) self(self, child);
            }
        };
        collect(collect, frame.get());
        return buttons;
    }
    // `window`'s rectangle in the frame's client coordinates.
    wxRect InFrame(wxWindow* window) const {
        // Goes through screen coordinates because GetPosition counts from the direct parent, and
        // the tree and the grid lie inside the splitter. Rectangles from different parents can
        // then be compared.
        return wxRect(frame->ScreenToClient(window->GetScreenPosition()), window->GetSize());
    }
    // Two waits of up to 60 seconds each: the frame must report itself loaded, then the core must
    // have no work left.
    void WaitUntilLoaded() {
        ASSERT_TRUE(testing::RunMainLoopUntil([this] { return frame->Loaded(); }, 60s));
        WaitForCore();
    }
    // Runs the event loop until the station core has done the work handed to it.
    void WaitForCore() {
        // The core is asked from within the running event loop, so the window keeps handling
        // events meanwhile. The yield afterwards handles what the last piece of work left in the
        // queue before a test reads the widgets.
        ASSERT_TRUE(testing::RunMainLoopUntil([this] { return !frame->Core().Busy(); }, 60s));
        wxYield();
    }

    testing::TempFolder station;
    // Does not own the window, which the toolkit deletes itself; it becomes null at that moment
    // instead of dangling.
    wxWeakRef<MainFrame> frame;
};

TEST_F(MainFrameTest, HasItsTitleNameIconAndScaledFont) {
    EXPECT_EQ(frame->GetTitle(), "Kestal");
    EXPECT_EQ(frame->GetName(), "frame");
    ASSERT_EQ(frame->GetIcons().GetIconCount(), 1u);
    EXPECT_EQ(frame->GetIcons().GetIconByIndex(0).GetSize(), wxSize(64, 64));  // the shipped icon
    const double defaultSize = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize();
    // The tolerance allows for rounding of fractional sizes: with a default of 10 points, 10.95 to
    // 11.05 passes.
    EXPECT_NEAR(frame->GetFont().GetFractionalPointSize(), defaultSize * 1.1, 0.05);
    for (wxButton* button : Buttons())
        EXPECT_NEAR(button->GetFont().GetFractionalPointSize(), defaultSize * 1.1, 0.05);
}

TEST_F(MainFrameTest, HasThreeMenusWithFixedIdentifiers) {
    using Row = std::tuple<std::string, std::string, int>;
    // Menu label, item label and identifier, in the order of the menu bar. The labels are compared
    // raw, with the & of the mnemonic and the tab before the shortcut, so a changed access key
    // fails the test as well.
    const std::vector<Row> expected{
        {"&Файл", "&Импорт карты Dravelline", 5050},
        {"&Файл", "&Установить папку сохранения БД", 5054},
        {"&Файл", "&Журнал событий\tCtrl+J", 5060},
        {"&Файл", "&Статистика опроса", 5062},
        {"&Настройки", "&Задать общее пороговое значение", 5056},
        {"&Настройки", "&Удалить узел", 5057},
        {"&Настройки", "&Сворачивать в system tray", 5058},
        {"&Настройки", "&Сбросить настройки", 5055},
        {"&Настройки", "&Уведомлять о новых отказах", 5059},
        {"&Настройки", "Зв&ук при новых тревогах", 5061},
        {"&Настройки", "&Оповещения…", 5064},
        {"&Помощь", "&О программе", 5052},
        {"&Помощь", "&Справка", 5053},
    };
    std::vector<Row> actual;
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
        // Separators are menu items too, so one added to a menu would fail both the kind check and
        // the comparison of the lists.
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) {
            actual.emplace_back(FromWx(bar->GetMenuLabel(m)), FromWx(item->GetItemLabel()), item->GetId());
            // The notifications and sound switches show their state; every other item is a plain command.
            const bool check = item->GetId() == MainFrame::kMenuNotifications || item->GetId() == MainFrame::kMenuSound;
            const wxItemKind kind = check ? wxITEM_CHECK : wxITEM_NORMAL;
            EXPECT_EQ(item->GetKind(), kind) << FromWx(item->GetItemLabel());
            EXPECT_TRUE(item->GetHelp().empty());
        }
    }
    EXPECT_EQ(actual, expected);
}

TEST_F(MainFrameTest, ShowsThePollButtonsAboveTheTreeTheAddButtonAndTheGrid) {
    WaitUntilLoaded();
    const std::vector<wxButton*> buttons = Buttons();
    ASSERT_EQ(buttons.size(), 3u);
    wxButton* poll = buttons[0];
    wxButton* period = buttons[1];
    wxButton* add = buttons[2];
    EXPECT_EQ(FromWx(poll->GetLabel()), "Получить параметры");
    EXPECT_EQ(FromWx(period->GetLabel()), "Установить период \nсбора данных");
    EXPECT_EQ(FromWx(add->GetLabel()), "Добавить блок");
    EXPECT_EQ(poll->GetSize(), wxSize(200, 50));
    EXPECT_EQ(period->GetSize(), wxSize(200, 50));

    const wxRect p = InFrame(poll), q = InFrame(period), a = InFrame(add);
    const wxRect tree = InFrame(frame->Tree()), grid = InFrame(frame->Grid());
    const int width = frame->GetClientSize().GetWidth();
    EXPECT_EQ(p.GetTop(), 0);
    EXPECT_EQ(q.GetTop(), p.GetTop());
    // GetRight is the last pixel inside the rectangle, so the neighbour starts one further: a 200
    // pixel button at 200 ends at 399 and the next begins at 400.
    EXPECT_EQ(q.GetLeft(), p.GetRight() + 1);
    // Equal margins make left margin plus right edge equal the width: with a client width of 800,
    // 200 + 599 + 1 = 800. One pixel is allowed for an odd remainder.
    EXPECT_NEAR(p.GetLeft() + q.GetRight() + 1, width, 1);  // the pair is centred
    EXPECT_NEAR(2 * a.GetLeft() + a.GetWidth(), width, 1);  // so is "Добавить блок"
    // From top to bottom: the tree, "Добавить блок", the grid, which starts 200 pixels high.
    EXPECT_GT(tree.GetTop(), p.GetBottom());
    EXPECT_GT(a.GetTop(), tree.GetBottom());
    EXPECT_GT(grid.GetTop(), a.GetBottom());
    EXPECT_EQ(grid.GetHeight(), 200);
    EXPECT_GT(tree.GetHeight(), 100);
}

// The grid was at most 200 pixels high, whatever room the window had; the operator could not give
// it more.
TEST_F(MainFrameTest, TheOperatorMovesTheSplitBetweenTreeAndGridAndItStays) {
    WaitUntilLoaded();
    wxSplitterWindow* splitter = frame->Splitter();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->GetWindow2(), frame->Grid());
    // The upper pane is the tree's parent, not the tree itself.
    EXPECT_EQ(frame->Tree()->GetParent(), splitter->GetWindow1());
    const int gridHeight = frame->Grid()->GetSize().y;
    // The sash position counts from the top, so 150 less moves the sash up and gives the lower
    // pane, the grid, those 150 pixels.
    splitter->SetSashPosition(splitter->GetSashPosition() - 150);
    wxYield();
    EXPECT_EQ(frame->Grid()->GetSize().y, gridHeight + 150);
    frame->DoPoll();
    WaitForCore();
    // The poll has changed the grid's rows; a forced layout shows whether that, or the layout
    // itself, puts the sash back.
    frame->Layout();
    wxYield();
    EXPECT_EQ(frame->Grid()->GetSize().y, gridHeight + 150) << "a poll moved the split";
}

// At 560 x 420 the grid kept 200 pixels out of sight below the window, half a row of it showing, while
// the tree kept its height, and the status line cut its texts short.
TEST_F(MainFrameTest, AtFiveHundredSixtyByFourHundredTwentyNothingIsCut) {
    WaitUntilLoaded();
    frame->DoPoll();
    WaitForCore();
    wxStatusBar* status = frame->GetStatusBar();
    // Set before the window shrinks, so the field is drawn with this text at the narrow width.
    status->SetStatusText(ToWx("До следующего опроса осталось 1439:59"), 1);  // its longest text
    frame->SetSize(wxSize(560, 420));
    // Makes the frame lay itself out now instead of whenever the toolkit reports the new size.
    frame->SendSizeEvent();
    wxYield();
    status->Update();
    wxYield();

    // Starts at (0, 0), the same origin as InFrame's rectangles; Contains demands that the whole
    // rectangle lies inside.
    const wxRect client(frame->GetClientSize());
    const wxRect tree = InFrame(frame->Tree()), add = InFrame(Buttons()[2]), grid = InFrame(frame->Grid());
    EXPECT_TRUE(client.Contains(add)) << "add button " << add.y << "+" << add.height;
    EXPECT_TRUE(client.Contains(grid)) << "grid " << grid.y << "+" << grid.height;
    // Both panes share what the window lost: each keeps its header and more than a row.
    EXPECT_GT(tree.GetHeight(), 80);
    EXPECT_GT(grid.GetHeight(), 80);
    for (int field = 0; field < 2; ++field) {
        // The status bar notes whether a text was shortened when it draws the field, so it is
        // repainted at once before the flag is read.
        status->Refresh();
        status->Update();
        EXPECT_FALSE(status->GetField(field).IsEllipsized()) << FromWx(status->GetStatusText(field));
    }
}

// The grid said "OK!" before any poll, while the status line said that no poll had run.
TEST_F(MainFrameTest, TheGridShowsNoVerdictUntilTheFirstPoll) {
    WaitUntilLoaded();
    log_grid::LogGrid* grid = frame->Grid();
    EXPECT_EQ(FromWx(frame->GetStatusBar()->GetStatusText(0)), "Опроса пока не было");
    EXPECT_EQ(grid->GetNumberRows(), 0);
    EXPECT_FALSE(grid->OkShown());
    EXPECT_EQ(grid->GetNumberCols(), 7);

    frame->DoPoll();  // no unit: nothing outside its limits
    WaitForCore();
    EXPECT_TRUE(grid->OkShown());
    ASSERT_EQ(grid->GetNumberRows(), 1);
    EXPECT_EQ(FromWx(grid->GetCellValue(0, 0)), "OK!");
}

TEST_F(MainFrameTest, StatusLineHasTwoFieldsWithTheirStartTexts) {
    // Read without waiting for the load: these are the texts the window opens with.
    wxStatusBar* status = frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetName(), "status_line");
    ASSERT_EQ(status->GetFieldsCount(), 2);
    EXPECT_EQ(FromWx(status->GetStatusText(0)), "Опроса пока не было");
    EXPECT_EQ(FromWx(status->GetStatusText(1)), "Период сбора данных не установлен");
}

TEST_F(MainFrameTest, CloseAnsweredNoKeepsTheWindow) {
    SeenMessageBox seen;
    // wxTEST_DIALOG runs the call and answers the message box it opens with No; it fails the test
    // if no box appears.
    wxTEST_DIALOG(frame->Close(), ExpectMessageBox(wxID_NO, seen));
    wxYield();

    // Must come first: the lines below dereference the frame, which would be null had it closed.
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(frame->IsBeingDeleted());
    EXPECT_EQ(seen.message, kCloseQuestion);
    EXPECT_EQ(seen.caption, "Внимание");
    // Masked, because the box may carry other style bits.
    EXPECT_EQ(seen.style & (wxYES_NO | wxICON_QUESTION), wxYES_NO | wxICON_QUESTION);
    EXPECT_EQ(seen.parent, frame.get());
}

TEST_F(MainFrameTest, CloseAnsweredYesEndsTheProgram) {
    SeenMessageBox seen;
    // Queued so that the window closes inside the running main loop; closing it beforehand would
    // not show that the close ends the loop. `seen` is captured by reference and outlives the
    // loop.
    wxTheApp->CallAfter([&] { wxTEST_DIALOG(frame->Close(), ExpectMessageBox(wxID_YES, seen)); });
    EXPECT_TRUE(testing::RunMainLoopAtMost(20s)) << "the main loop went on after the window closed";
    EXPECT_TRUE(seen.shown);
    // Null only once the window has really been deleted, not merely hidden.
    EXPECT_FALSE(frame);
}

TEST_F(MainFrameTest, ACloseForShutdownAsksNothing) {
    SeenMessageBox seen;
    wxTheApp->CallAfter([&] {
        // Optional lets the call pass without a box. If one did appear, it would be answered No
        // and recorded in `seen`, and the check below would fail.
        wxTEST_DIALOG(frame->CloseForShutdown(), ExpectMessageBox(wxID_NO, seen).Optional());
    });
    EXPECT_TRUE(testing::RunMainLoopAtMost(20s));
    EXPECT_FALSE(seen.shown);
    EXPECT_FALSE(frame);
}

TEST_F(MainFrameTest, BringToFrontShowsAHiddenWindowAgain) {
    frame->Hide();
    wxYield();
    frame->BringToFront();
    wxYield();
    EXPECT_TRUE(frame->IsShown());
}

}  // namespace
}  // namespace kestal
