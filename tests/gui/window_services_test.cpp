// The main window's own services: the tray option (on a display without a notification area), the
// tray icon's clicks (on a display with one), the help window, the about box, the switch for desktop
// notifications, and the window's polish at its 800 x 600: readable grid columns, a names column that
// fits the names, the add dialog's margins, and a poll due at start that waits for the window.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/taskbar.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <unistd.h>

#include <optional>

#include "gui/gui_test_support.h"
#include "gui/station_window.h"
#include "gui/tray_area.h"
#include "gui/x_screen.h"
#include "network/poll_countdown.h"
#include "support/unitsim_process.h"
#include "ui/add_node_dlg.h"
#include "ui/help_window.h"
#include "ui/log_grid.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/station_tray.h"
#include "ui/tree_group_list.h"
#include "ui/trouble_notifier.h"
#include "ui/wx_text.h"

namespace kestal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ExpectMessageBox;
using testing::LoopbackAddress;
using testing::SeenMessageBox;

// Two units; the power board's first reading (48.0) lies outside the limits the tests set (10 to 20).
class WindowServicesTest : public testing::StationWindowTest {
protected:
    void SetUp() override {
        StartUnits("[unit " + LoopbackAddress(0) + "]\nmodel = 7\nboard 2 = PSU-48\nparam 2 .3.0 = 480\n"
                   "[unit " + LoopbackAddress(1) + "]\nmodel = 7\nboard 5 = ETH-8\n");
        WriteNodeList({"[GroupNode]", "Центральный узел связи", "1", Address(0), "Москва-Центральная-1", "[GroupNode]",
                       "Юг", "2", Address(1), "Узел Б"});
        OpenWindow();
    }

    void Poll() { Click(ButtonLabelled("Получить параметры")); }

    void SwitchTray(int answer, SeenMessageBox& seen) {
        wxTEST_DIALOG(ClickMenu(MainFrame::kMenuTrayOption), ExpectMessageBox(answer, seen));
    }

    // A minimise as the toolkit reports it. The X server's answer to a window hidden meanwhile is let
    // in before the test goes on, as it is before an operator's next click.
    void Minimise() {
        wxIconizeEvent minimise(frame->GetId(), true);
        minimise.SetEventObject(frame.get());
        frame->ProcessWindowEvent(minimise);
        testing::RunMainLoopUntil([] { return false; }, 300ms);
    }
};

// Tray ----------------------------------------------------------------------------------------------

TEST_F(WindowServicesTest, WithoutANotificationAreaTheTrayOptionHidesTheMinimisedWindow) {
    ASSERT_FALSE(wxTaskBarIcon::IsAvailable()) << "the test display must have no notification area";
    StationTray& tray = frame->Tray();
    EXPECT_FALSE(tray.HasIcon());

    // Off: a minimise leaves the window as the toolkit has it.
    Minimise();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(tray.InTray());

    // Answered No, the option stays off and the next use asks the same.
    for (int answer : {wxID_NO, wxID_YES}) {
        SeenMessageBox seen;
        SwitchTray(answer, seen);
        EXPECT_EQ(seen.message, "Сворачивать программу в system tray?");
        EXPECT_EQ(seen.caption, "System tray");
        EXPECT_EQ(seen.parent, frame.get());
    }
    EXPECT_TRUE(tray.OptionOn());

    Minimise();
    EXPECT_FALSE(frame->IsShown());
    EXPECT_TRUE(tray.InTray());
    // A second start shows the window and leaves the mark as it is.
    frame->BringToFront();
    wxYield();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(tray.InTray());

    // A click on the icon (where there is one) brings the window back and clears the mark.
    Minimise();
    tray.OnIconClick();
    wxYield();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(tray.InTray());

    SeenMessageBox off;
    SwitchTray(wxID_YES, off);
    EXPECT_EQ(off.message, "Отменить сворачивание программы в system tray?");
    Minimise();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(tray.InTray());
}

// The same window over a display with a notification area, which the test starts before the window.
class TrayIconTest : public WindowServicesTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(area.WaitReady(10s)) << "trayer did not start";
        WindowServicesTest::SetUp();
    }

    // Clicks the icon where the area shows it, as the operator would.
    void ClickIcon() {
        std::optional<wxRect> icon;
        ASSERT_TRUE(testing::RunMainLoopUntil(
            [&] { return (icon = area.IconOfProcess(::getpid())).has_value(); }, 10s))
            << "the icon is not in the area";
        wxUIActionSimulator mouse;
        mouse.MouseMove(icon->GetPosition() + icon->GetSize() / 2);
        mouse.MouseClick();
        wxYield();
    }

    testing::TrayArea area;
};

// GTK reports a click on the icon as a press alone; the icon waited for a release and did nothing.
TEST_F(TrayIconTest, AClickOnTheIconTakesTheWindowIntoTheTrayAndBringsItBack) {
    StationTray& tray = frame->Tray();
    ASSERT_TRUE(tray.HasIcon());
    SeenMessageBox seen;
    SwitchTray(wxID_YES, seen);
    ASSERT_TRUE(tray.OptionOn());

    ClickIcon();
    EXPECT_TRUE(testing::RunMainLoopUntil([&] { return !frame->IsShown(); }, 5s));
    EXPECT_TRUE(tray.InTray());
    ClickIcon();
    EXPECT_TRUE(testing::RunMainLoopUntil([&] { return frame->IsShown(); }, 5s));
    EXPECT_FALSE(tray.InTray());

    // Minimised into the tray by the window's own button, it comes back with a click as well.
    Minimise();
    ASSERT_FALSE(frame->IsShown());
    ClickIcon();
    EXPECT_TRUE(testing::RunMainLoopUntil([&] { return frame->IsShown(); }, 5s));
    EXPECT_FALSE(tray.InTray());
}

TEST_F(WindowServicesTest, TheTrayTooltipTellsTheLastPollAndTheTrouble) {
    EXPECT_TRUE(frame->Tray().Tooltip().empty());
    OnCore([&](NodeList& list) { list.SetBound(1, 2, 0, 10, 20); });
    Poll();
    const std::string tooltip = FromWx(frame->Tray().Tooltip());
    const std::string time = StatusText(0).substr(std::string("Последний опрос: ").size(), 14);
    EXPECT_NE(tooltip.find("Последний опрос: " + time), std::string::npos) << tooltip;
    EXPECT_NE(tooltip.find("Показаний вне границ: 1"), std::string::npos) << tooltip;
}

// Help and about ------------------------------------------------------------------------------------

TEST_F(WindowServicesTest, WithoutItsPageHelpSaysSoAndOpensNothing) {
    const size_t windows = wxTopLevelWindows.size();
    const testing::TempFolder programFolder;  // a program installed without its page
    SeenMessageBox seen;
    wxTEST_DIALOG(OpenHelp(station.path(), true, {}, programFolder.path()), ExpectMessageBox(wxID_OK, seen));
    EXPECT_EQ(seen.message, "Не удалось открыть файл справки!");
    EXPECT_EQ(seen.caption, "Message");
    EXPECT_EQ(seen.parent, nullptr);
    EXPECT_EQ(wxTopLevelWindows.size(), windows);
}

// A station in a folder of its own (--station) had no help: the page was looked for there only.
TEST_F(WindowServicesTest, HelpFindsThePageBesideTheProgram) {
    ASSERT_FALSE(fs::exists(station / "info"));
    wxString opened;
    auto toBrowser = [&](const wxString& url) {
        opened = url;
        return true;
    };
    SeenMessageBox missing;
    wxTEST_DIALOG(OpenHelp(station.path(), false, toBrowser), ExpectMessageBox(wxID_OK, missing).Optional());
    EXPECT_FALSE(missing.shown) << missing.message;
    EXPECT_EQ(FromWx(opened), "file://" + (fs::path(KESTAL_BIN_DIR) / "info" / "help.html").string());
}

class HelpPageTest : public WindowServicesTest {
protected:
    void SetUp() override {
        WindowServicesTest::SetUp();
        fs::create_directories(station / "info");
        fs::copy_file(fs::path(KESTAL_BIN_DIR) / "info" / "help.html", station / "info" / "help.html");
    }
};

TEST_F(HelpPageTest, HelpShowsThePageInAWindowOfItsOwn) {
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) GTEST_SKIP() << "the toolkit has no web view";
    wxFrame* help = OpenHelp(station.path());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(FromWx(help->GetTitle()), "Справка");
    EXPECT_EQ(help->GetSize(), wxSize(800, 600));
    EXPECT_EQ(help->GetParent(), nullptr);
    wxWebView* view = nullptr;
    for (wxWindow* child : help->GetChildren())
        if (auto* found = dynamic_cast<wxWebView*>(child)) view = found;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetName(), "wxWebView");
    // The page's own title, once the engine has loaded it.
    EXPECT_TRUE(testing::RunMainLoopUntil(
        [&] { return FromWx(view->GetCurrentTitle()) == "Kestal — справка оператора"; }, 20s))
        << FromWx(view->GetCurrentTitle());
    help->Destroy();
    wxYield();
}

TEST_F(HelpPageTest, WithoutAWebViewThePageGoesToTheBrowser) {
    wxString opened;
    EXPECT_EQ(OpenHelp(station.path(), false, [&](const wxString& url) {
                  opened = url;
                  return true;
              }),
              nullptr);
    EXPECT_EQ(FromWx(opened), "file://" + (station / "info" / "help.html").string());
}

TEST_F(WindowServicesTest, AboutShowsTheVersion) {
    SeenMessageBox seen;
    wxTEST_DIALOG(ClickMenu(MainFrame::kMenuAbout), ExpectMessageBox(wxID_OK, seen));
    EXPECT_EQ(seen.message, "Версия программы: 1.181");
    EXPECT_EQ(seen.caption, "О программе");
    EXPECT_EQ(seen.parent, nullptr);
}

// GTK took the caption "Message" for the toolkit's default and showed such boxes without a title.
TEST(MessageBoxCaption, IsTheBoxTitleAlsoWhenItIsMessage) {
    testing::XScreen screen;
    ASSERT_TRUE(screen.ok()) << "no X display";
    bool titled = false;
    int looks = 0;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (const std::string& title : screen.WindowTitlesOfProcess(::getpid())) titled = titled || title == "Message";
        // The box is closed as a window manager's close button would, once seen or after 10 s.
        if ((titled || ++looks > 500) && screen.RequestClose(::getpid())) look.Stop();
    });
    look.Start(20);
    ShowNotice("Проверка заголовка", "Message");
    look.Stop();
    EXPECT_TRUE(titled);
}

// Notifications -------------------------------------------------------------------------------------

TEST_F(WindowServicesTest, TheNotificationSwitchIsKeptInTheStationOptions) {
    wxMenuBar* bar = frame->GetMenuBar();
    EXPECT_TRUE(bar->IsChecked(MainFrame::kMenuNotifications));
    ClickMenu(MainFrame::kMenuNotifications);
    EXPECT_FALSE(bar->IsChecked(MainFrame::kMenuNotifications));
    EXPECT_EQ(DataFile("station.ini"), "notify=0\n");

    CloseWindow();
    OpenWindow();
    EXPECT_FALSE(frame->GetMenuBar()->IsChecked(MainFrame::kMenuNotifications));
    EXPECT_FALSE(frame->Notifier().Enabled());
}

TEST_F(WindowServicesTest, ANotificationTellsOfReadingsNewlyOutOfLimitsOnly) {
    std::vector<std::string> shown;
    TroubleNotifier notifier(station / "data", [&](const wxString&, const wxString& text) { shown.push_back(FromWx(text)); });
    OnCore([](NodeList& list) { list.SetBound(1, 2, 0, 10, 20); });
    auto poll = [&] { notifier.AfterPoll(PollOnCore()); };

    poll();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Москва-Центральная-1, место 2: ", 0), 0u) << shown[0];
    poll();  // still out: nothing new
    EXPECT_EQ(shown.size(), 1u);

    OnCore([](NodeList& list) { list.SetBound(1, 2, 0, 40, 50); });  // back within its limits
    poll();
    notifier.Switch();  // off: news are not told, and they are no news once it is on again
    OnCore([](NodeList& list) { list.SetBound(1, 2, 0, 10, 20); });
    poll();
    notifier.Switch();
    poll();
    EXPECT_EQ(shown.size(), 1u);
}

// Polish --------------------------------------------------------------------------------------------

// The grid's "Время" column was cut off after a poll that listed rows ("Врем", "15.12.26 0").
TEST_F(WindowServicesTest, EveryGridColumnIsReadableInTheWindowsWidth) {
    OnCore([&](NodeList& list) { list.SetBound(1, 2, 0, 10, 20); });
    Poll();
    log_grid::LogGrid* grid = frame->Grid();
    ASSERT_GE(grid->GetNumberRows(), 1);
    ASSERT_NE(grid->GetCellValue(0, 6), "");
    int total = 0;
    for (int column = 0; column < grid->GetNumberCols(); ++column) {
        total += grid->GetColSize(column);
        // The unit and parameter columns wrap their texts where the width is short; the others fit.
        if (column == 0 || column == 2) continue;
        const wxFont labelFont = grid->GetLabelFont(), cellFont = grid->GetDefaultCellFont();
        int needed = 0, width = 0, height = 0;
        grid->GetTextExtent(grid->GetColLabelValue(column), &width, &height, nullptr, nullptr, &labelFont);
        needed = width;
        for (int row = 0; row < grid->GetNumberRows(); ++row) {
            grid->GetTextExtent(grid->GetCellValue(row, column), &width, &height, nullptr, nullptr, &cellFont);
            needed = std::max(needed, width);
        }
        EXPECT_GE(grid->GetColSize(column), needed) << FromWx(grid->GetColLabelValue(column));
    }
    EXPECT_LE(total, grid->GetClientSize().x);
}

// The names column cut group names ("Центральный уз").
TEST_F(WindowServicesTest, TheNamesColumnFitsTheLongestName) {
    TreeGroupList* tree = frame->Tree();
    wxYield();
    EXPECT_GE(tree->GetColumnWidth(0), tree->WidthFor(L"Центральный узел связи"));
}

// The add dialog's fields touched its right edge.
class AddDialogMargins : public wxExpectModalBase<AddNodeDlg, AddDialogMargins> {
protected:
    int OnInvoked(AddNodeDlg* dialog) const override {
        const int right = dialog->GetClientSize().x;
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* field = dynamic_cast<wxTextCtrl*>(child)) {
                EXPECT_LE(field->GetRect().GetRight(), right - 10);
            }
        }
        return wxID_CANCEL;
    }
};

TEST_F(WindowServicesTest, TheAddDialogKeepsItsMarginRoundTheFields) {
    wxTEST_DIALOG(Click(ButtonLabelled("Добавить блок")), AddDialogMargins());
}

// With a timer due at start, the program polled before its window was on screen.
TEST_F(WindowServicesTest, APollDueAtStartWaitsForTheWindow) {
    CloseWindow();
    testing::WriteFileBytes(TimerFilePath(station.path()), "1\n0:01");
    frame = new MainFrame("Kestal", station.path());
    EXPECT_EQ(StatusText(0), "Опроса пока не было");
    frame->SetSize(wxSize(800, 600));
    frame->Show(true);
    ASSERT_TRUE(testing::RunMainLoopUntil([&] { return StatusText(0).rfind("Последний опрос: ", 0) == 0; }, 20s))
        << StatusText(0);
}

}  // namespace
}  // namespace kestal
