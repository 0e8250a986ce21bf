#pragma once
// MainFrame: the station's one top-level window for everyday work. From top to bottom: the poll
// button and the period button, the filter box (TreeFilterBox; Ctrl+F puts the focus in it, Enter in
// it opens the first unit found as activating its row does), the tree of groups and units
// (TreeGroupList), "Добавить блок", the grid of the last poll's readings outside their limits, and a
// status line with the time of the last poll (or what the station is doing) and the countdown (or
// what waits); above them the menus "Файл", "Настройки", "Помощь". The box, the tree with "Добавить
// блок" and the grid are the two panes of a splitter: the grid's pane starts 200 pixels high, the
// operator moves the split, and a change of the window's height is shared by both panes. Nothing else
// moves the split while the program runs.
//
// The window never waits for the network. It owns the station core (StationCore), which owns the node
// list and runs every piece of work on a thread of its own, one after the other; the window hands work
// over and shows the result when it comes back. What the window shows and what its dialogs read comes
// from the core's latest view (StationView); graphs and exports read the stored databases at once
// (HistoryReader), whatever the core is doing. The tree and the grid are views of the station.
//
// Start-up: the constructor builds the controls with the groups and units of the node list file and
// greys the window out; the core builds the node list from the files, the tree is filled with the
// known boards, the window is enabled, the poll timer is restored from its file, and what waited for
// the list (WhenLoaded) runs; the units are then discovered in the background and the tree shows what
// they told. Until the list is built every command that needs it is refused.
//
// Polling: "Получить параметры" and the poll timer (one tick a second, a poll when the countdown runs
// out) hand a poll to the core; no box covers the window. The status line shows that a poll runs and
// how many units are done of all, and the grid is replaced when it ends; the countdown starts again
// then. A poll asked for while one runs is not queued twice. A running countdown is written to the
// timer file when it starts and when the window goes, and restored from it at the next start; a damaged
// timer file is reported and set aside, and the timer stays stopped. Stopping the timer removes the
// file, so that it stays stopped at the next start (the operator is told when the file cannot be
// removed).
//
// Commands that change the station (add, delete, import, database move, reset, limits) are queued
// behind a running poll and run after it; the status line names them while they wait.
//
// Closing: after the question (none when the system shuts down or a signal asks), the window hides, the
// core finishes the command that runs and those that wait (a poll not begun is dropped), the node list
// writes its files, and then the window goes, which ends the program.
//
// The frame binds the menu commands, each of which lives in a file of its own (the database folder,
// the limit reset, the map import, the tray, the help window, the notifications), and shows the close
// question, the timer's messages, those of adding and deleting a unit, and the about box. "Удалить
// узел" offers the address of the unit selected in the tree (or of the selected board's unit), takes
// an address without its port when one unit alone has it, and names the unit in its question.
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
#include "network/station_core.h"
#include "ui/tree_context_menu.h"
#include "ui/wx_prompter.h"

class wxBoxSizer;
class wxButton;
class wxCloseEvent;
class wxDataViewItem;
class wxIdleEvent;
class wxSplitterWindow;
class wxStatusBar;

namespace kestal {

class AlarmSound;
class JournalFrame;

class HistoryCommands;
class HistoryReader;
class StationTray;
class TreeFilterBox;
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
        kMenuJournal = 5060,         // "&Журнал событий" (Ctrl+J)
        kMenuSound = 5061,           // "Зв&ук при новых тревогах" (check item)
        kMenuPollStatistics = 5062,  // "&Статистика опроса"
        kFocusFilter = 5063,         // Ctrl+F: the focus to the filter box (no menu item)
        kMenuNotifyChannels = 5064,  // "&Оповещения…"
    };

    // The version the about box shows.
    static constexpr const char* kVersion = "1.181";

    // Builds the window hidden. The station folder is where every file of the station is found.
    MainFrame(const wxString& title, const std::filesystem::path& stationFolder);
    // Writes the running countdown to the timer file; waits for the core's thread when it still runs.
    ~MainFrame() override;

    const std::filesystem::path& StationFolder() const { return stationFolder_; }

    // Brings the window back for the operator (a second start of the program asks for it): restores it
    // from the minimised state, shows it if it was hidden, raises it and gives it the focus.
    void BringToFront();

    // True once the node list is built and the tree filled.
    bool Loaded() const;
    // Runs `action` once the node list is built (at once when it is).
    void WhenLoaded(std::function<void()> action);

    // Closes the window without the question: the user logs off, the system shuts down, or a signal
    // asks. Whatever dialog or box is open is closed too.
    void CloseForShutdown();

    TreeGroupList* Tree() const { return tree_; }
    // The tree's right-click menu.
    const TreeContextMenu& TreeMenu() const { return *treeMenu_; }
    // The filter box above the tree.
    TreeFilterBox* FilterBox() const { return filterBox_; }
    log_grid::LogGrid* Grid() const { return grid_; }
    // The splitter between the tree (with "Добавить блок") above and the grid below.
    wxSplitterWindow* Splitter() const { return splitter_; }
    StationTray& Tray() const { return *tray_; }
    TroubleNotifier& Notifier() const { return *notifier_; }
    // The journal window while it is open; null otherwise.
    JournalFrame* Journal() const { return journal_.get(); }
    bool TimerRunning() const { return pollTimer_.IsRunning(); }
    // The tip of the status line's notification field: a line per channel; "" without channels.
    const std::string& NotifyTip() const { return notifyTip_; }

    StationCore& Core() const { return *core_; }
    // The core's latest view of the station.
    const StationView& View() const { return *core_->View(); }

    // Hands one poll of every unit to the core; when it ends, the time is stamped on the status line
    // and the readings outside their limits listed. False (nothing done) while the node list is not
    // built yet or a poll already waits or runs.
    bool DoPoll();

    // Imports a network map (UTF-8 path) and builds the node list anew from it; `imported` is told
    // whether the map was taken, once the import has ended.
    void ImportMap(const std::string& mapFile, std::function<void(bool)> imported = {});

private:
    void OpenNodeList();
    void NodeListOpened();
    void UnitsDiscovered(const std::vector<int>& changed, const WriteFailures& failures);
    // What the core is doing, on the status line.
    void ShowActivity(const CoreActivity& activity);
    void ShowPollReport(PollReport report);
    // Hides the window and has the core finish; the window goes once it has.
    void BeginStop();
    void FinishStop();
    void OnIdleWhileEnding(wxIdleEvent& event);
    // `command`, refused (doing nothing) while the node list is not built yet.
    std::function<void(wxCommandEvent&)> OnceLoaded(std::function<void(wxCommandEvent&)> command);
    void BuildMenus();
    void BuildButtonRow();
    // The tree with "Добавить блок" and the grid, in the two panes of the splitter.
    void BuildPanes();
    void BuildStatusLine();
    // The last poll in the status line's first field, with its duration when the window leaves room.
    void ShowLastPoll();
    // Opens the unit dialog of a unit or board row of the tree, as activating the row does.
    void OpenRow(const wxDataViewItem& row);
    void FocusFilter();
    void OnCloseRequest(wxCloseEvent& event);

    void OnPollButton(wxCommandEvent& event);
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
    // The alarm journal's window: opened, or brought to the front when it is open.
    void OpenJournal();
    // The journal's states in the tree, the tray and the alarm sound, as the view has them.
    void ShowAlarmStates(int raised = 0);
    // The tree's right-click menu and what its items open.
    void AddTreeMenu();
    void OpenMaintenance(const TreeClick& click);
    void OnSoundSwitch(wxCommandEvent& event);
    // The channels' state in the status line's third field, shown only while channels are set.
    void ShowNotifyStatus(const std::vector<ChannelStatus>& channels);
    // The tip of the status line's field under the mouse: a shortened field's whole text, the
    // notification field's list of channels.
    void ShowStatusTip(const wxPoint& at);

    wxButton* pollButton_ = nullptr;    // "Получить параметры"
    wxButton* periodButton_ = nullptr;  // "Установить период " / "сбора данных"
    wxBoxSizer* buttonRowSizer_ = nullptr;
    wxSplitterWindow* splitter_ = nullptr;
    wxButton* addButton_ = nullptr;  // "Добавить блок", under the tree in the splitter's upper pane
    wxBoxSizer* mainSizer_ = nullptr;
    log_grid::LogGrid* grid_ = nullptr;
    TreeGroupList* tree_ = nullptr;
    std::unique_ptr<TreeContextMenu> treeMenu_;
    TreeFilterBox* filterBox_ = nullptr;
    wxTimer pollTimer_;
    wxStatusBar* statusLine_ = nullptr;
    std::filesystem::path stationFolder_;
    WxPrompter prompter_;
    std::unique_ptr<StationCore> core_;
    std::unique_ptr<HistoryReader> historyReader_;  // what graphs and exports read
    std::string lastPollText_;                      // the status line's first field while nothing runs
    std::string lastPollDuration_;  // " (2,3 с)" after it, where the window leaves room
    bool showingLastPoll_ = false;   // the first field shows the last poll (no work runs)
    int pollTimeWidth_ = 0;          // the first field's least width
    int countdownWidth_ = 0;         // the longest countdown's
    std::string notifyText_;         // the third field's text; "" (no field) without channels
    std::string notifyTip_;
    bool stopping_ = false;
    std::unique_ptr<StationTray> tray_;
    std::unique_ptr<TroubleNotifier> notifier_;
    std::unique_ptr<HistoryCommands> history_;  // the unit dialogs' graph and export requests
    std::vector<wxWeakRef<wxFrame>> helpWindows_;  // closed with the main window, as are graph windows
    wxWeakRef<JournalFrame> journal_;
    std::unique_ptr<AlarmSound> sound_;
    PollCountdown countdown_;
    TickGate tickGate_;  // the timer's ticks while a poll runs: skipped, logged once a run
    std::vector<std::function<void()>> whenLoaded_;
};

}  // namespace kestal
