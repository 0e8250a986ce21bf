#pragma once
// MainFrame: the station's one top-level window for everyday work. From top to bottom: the poll
// button and the period button, the tree of groups and units (TreeGroupList, which owns the node list),
// "Добавить блок", the grid of the last poll's readings outside their limits, and a status line with
// the time of the last poll and the countdown; above them the menus "Файл", "Настройки", "Помощь".
// The tree with "Добавить блок" and the grid are the two panes of a splitter: the grid's pane starts
// 200 pixels high, the operator moves the split, and a change of the window's height is shared by both
// panes. Nothing else moves the split while the program runs.
//
// Start-up: the constructor builds the controls with an empty tree and greys the window out; once the
// event loop runs (the window is on screen by then), the node list is built under the "Подождите" box
// (TreeGroupList::Load), the window is enabled, the poll timer is restored from its file, and what
// waited for the list (WhenLoaded) runs. Until then every command that needs the node list is
// refused, and a close request is put off as while a poll runs.
//
// Ownership: App creates the frame hidden, sizes, centres and shows it; from then on the toolkit owns
// it, and a close request that is not refused destroys it, which ends the program. The frame owns its
// controls (as their parent, or the splitter's) and the poll timer.
//
// Polling: "Получить параметры" polls at once under a progress dialog; the period button starts the
// poll timer (one tick a second, a poll when the countdown runs out) or stops it. A running countdown
// is written to the timer file when it starts and when the window goes, and restored from it at the
// next start; a damaged timer file is reported and set aside, and the timer stays stopped. Stopping the
// timer removes the file, so that it stays stopped at the next start (the operator is told when the
// file cannot be removed). A poll runs on a worker thread (see TreeGroupList): the window repaints,
// but every window is disabled, so no command and no second poll can start until it has ended.
//
// The frame binds the menu commands, each of which lives in a file of its own (the database folder,
// the limit reset, the map import, the tray, the help window, the notifications), and shows the close
// question, the timer's messages, those of adding and deleting a unit, and the about box. "Удалить
// узел" offers the address of the unit selected in the tree (or of the selected board's unit), takes
// an address without its port when one unit alone has it, and names the unit in its question.
//
// Work that takes time (a poll, an add, the rebuild after a delete, a map import, a database move) runs
// under a "Подождите" box, except for a poll while the window is not on screen.
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "network/poll_countdown.h"

class wxBoxSizer;
class wxButton;
class wxCloseEvent;
class wxSplitterWindow;
class wxStatusBar;

namespace kestal {

class HistoryCommands;
class StationTray;
class TreeGroupList;
class TroubleNotifier;
namespace log_grid {
class LogGrid;
}

class MainFrame : public wxFrame {
public:
    // Menu identifiers. They are fixed numbers: commands are bound to them.
    enum MenuId : int {
        kMenuImportMap = 5050,       // "&Импорт карты Dravelline"
        kMenuAbout = 5052,           // "&О программе"
        kMenuHelp = 5053,            // "&Справка"
        kMenuDatabaseFolder = 5054,  // "&Установить папку сохранения БД"
        kMenuResetSettings = 5055,   // "&Сбросить настройки"
        kMenuCommonLimits = 5056,    // "&Задать общее пороговое значение"
        kMenuDeleteNode = 5057,      // "&Удалить узел"
        kMenuTrayOption = 5058,      // "&Сворачивать в system tray"
        kMenuNotifications = 5059,   // "&Уведомлять о новых отказах" (check item)
    };

    // The version the about box shows.
    static constexpr const char* kVersion = "1.181";

    // Builds the window hidden. The station folder is where every file of the station is found.
    MainFrame(const wxString& title, const std::filesystem::path& stationFolder);
    // Writes the running countdown to the timer file.
    ~MainFrame() override;

    const std::filesystem::path& StationFolder() const { return stationFolder_; }

    // Brings the window back for the operator (a second start of the program asks for it): restores it
    // from the minimised state, shows it if it was hidden, raises it and gives it the focus.
    void BringToFront();

    // True once the node list is built and the tree filled.
    bool Loaded() const;
    // Runs `action` once the node list is built (at once when it is).
    void WhenLoaded(std::function<void()> action);

    // Closes the window without the question: the user logs off or the system shuts down.
    void CloseForShutdown();

    TreeGroupList* Tree() const { return tree_; }
    log_grid::LogGrid* Grid() const { return grid_; }
    // The splitter between the tree (with "Добавить блок") above and the grid below.
    wxSplitterWindow* Splitter() const { return splitter_; }
    StationTray& Tray() const { return *tray_; }
    TroubleNotifier& Notifier() const { return *notifier_; }
    bool TimerRunning() const { return pollTimer_.IsRunning(); }

    // One poll of every unit: stores the readings, stamps the time on the status line and lists the
    // readings outside their limits. `shownMeanwhile`: a progress dialog kept enabled while it runs.
    // Does nothing while the node list is not built yet.
    void DoPoll(wxWindow* shownMeanwhile = nullptr);

private:
    void LoadNodeList();
    // `command`, refused (doing nothing) while the node list is not built yet.
    std::function<void(wxCommandEvent&)> OnceLoaded(std::function<void(wxCommandEvent&)> command);
    void BuildMenus();
    // True when the window is on screen: work then runs under a wait box.
    bool OnScreen() const;
    void BuildButtonRow();
    // The tree with "Добавить блок" and the grid, in the two panes of the splitter.
    void BuildPanes();
    void BuildStatusLine();
    void OnCloseRequest(wxCloseEvent& event);

    void OnPollButton(wxCommandEvent& event);
    void PollWithWaitBox();
    void OnPeriodButton(wxCommandEvent& event);
    void AskToStopTimer();
    void StartTimer();
    void OnTimerTick(wxTimerEvent& event);
    void Tick();
    void ShowCountdown();
    void SaveTimer();
    void LoadTimer();

    void OnAddNode(wxCommandEvent& event);
    void OnDeleteNode(wxCommandEvent& event);
    // The unit the operator means by `ip`: the unit with exactly this address, else the one unit whose
    // address is `ip` with a port. Nothing (the operator told why) when there is no such single unit.
    std::optional<int> UnitToDelete(const std::string& ip);
    void OnNotificationsSwitch(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);

    wxButton* pollButton_ = nullptr;    // "Получить параметры"
    wxButton* periodButton_ = nullptr;  // "Установить период " / "сбора данных"
    wxBoxSizer* buttonRowSizer_ = nullptr;
    wxSplitterWindow* splitter_ = nullptr;
    wxButton* addButton_ = nullptr;  // "Добавить блок", under the tree in the splitter's upper pane
    wxBoxSizer* mainSizer_ = nullptr;
    log_grid::LogGrid* grid_ = nullptr;
    TreeGroupList* tree_ = nullptr;
    wxTimer pollTimer_;
    wxTimer closeRetry_;  // a close that cannot be refused, put off while work runs on a worker
    wxStatusBar* statusLine_ = nullptr;
    std::filesystem::path stationFolder_;
    std::unique_ptr<StationTray> tray_;
    std::unique_ptr<TroubleNotifier> notifier_;
    std::unique_ptr<HistoryCommands> history_;  // the unit dialogs' graph and export requests
    std::vector<wxWeakRef<wxFrame>> helpWindows_;  // closed with the main window, as are graph windows
    PollCountdown countdown_;
    std::vector<std::function<void()>> whenLoaded_;
};

}  // namespace kestal
