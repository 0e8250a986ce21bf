#include "ui/main_frame.h"

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/power.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/taskbar.h>

#include <ctime>
#include <optional>
#include <utility>

#include "network/history_reader.h"
#include "network/node_list_file.h"
#include "platform/prompter.h"
#include "platform/station_folder.h"
#include "ui/alarm_sound.h"
#include "ui/change_node_dlg.h"
#include "ui/database_folder_command.h"
#include "ui/graph_frame.h"
#include "ui/journal_frame.h"
#include "ui/history_commands.h"
#include "ui/limit_reset_command.h"
#include "ui/log_grid.h"
#include "ui/status_line_texts.h"
#include "ui/map_import_command.h"
#include "ui/message_box.h"
#include "ui/notify_dialog.h"
#include "ui/notify_status_text.h"
#include "ui/poll_statistics_window.h"
#include "ui/station_look.h"
#include "ui/station_tray.h"
#include "ui/tree_filter_box.h"
#include "ui/tree_group_list.h"
#include "ui/trouble_notifier.h"
#include "ui/unit_dialog_opener.h"
#include "ui/window_call.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

const wxSize kPollButtonSize(200, 50);
constexpr int kGridPaneHeight = 200;  // the grid's pane at the start
// Neither pane of the splitter gets smaller: the tree keeps its header and a row above "Добавить
// блок", the grid its labels and a row.
constexpr int kMinPaneHeight = 90;
constexpr int kBorder = 10;

// The status line while the core works: what runs, and what waits behind it.
constexpr const char* kPollRuns = "Идет опрос...";
constexpr const char* kRunning = "Выполняется: ";
constexpr const char* kWaitingForPoll = "Ждут окончания опроса: ";
constexpr const char* kWaiting = "Ждут: ";

// A running poll's progress: "Идет опрос: 120 из 10000".
std::string PollProgressText(const CoreActivity& activity) {
    if (activity.total == 0) return kPollRuns;
    return "Идет опрос: " + std::to_string(activity.done) + " из " + std::to_string(activity.total);
}

// What waits behind the running command, in order; "" when nothing does.
std::string WaitingText(const CoreActivity& activity, bool pollRuns) {
    if (activity.waiting.empty()) return {};
    std::string text = pollRuns ? kWaitingForPoll : kWaiting;
    for (size_t i = 0; i < activity.waiting.size(); ++i) text += (i ? ", " : "") + activity.waiting[i];
    return text;
}

// The question before the window closes, and the caption of the About box.
constexpr const char* kCloseQuestion =
    "Вы действительно хотите закрыть программу? При закрытой программе показания собираться не будут.";

constexpr const char* kAboutCaption = "О программе";

}  // namespace

MainFrame::MainFrame(const wxString& title, const std::filesystem::path& stationFolder)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
              "frame"),
      stationFolder_(stationFolder) {
    const wxIcon icon = LoadStationIcon(stationFolder_);
    if (icon.IsOk()) SetIcon(icon);
    tray_ = std::make_unique<StationTray>(*this, icon, wxTaskBarIcon::IsAvailable());

    // The station polls around the clock: the system must not sleep while it runs. The request is
    // never withdrawn; it ends with the process.
    wxPowerResource::Acquire(wxPOWER_RESOURCE_SYSTEM, "Kestal polls the network");

    ApplyStationFont(this);

    BuildMenus();

    pollTimer_.SetOwner(this);
    Bind(wxEVT_TIMER, &MainFrame::OnTimerTick, this, pollTimer_.GetId());

    mainSizer_ = new wxBoxSizer(wxVERTICAL);
    BuildButtonRow();
    BuildPanes();
    mainSizer_->Add(buttonRowSizer_, wxSizerFlags(0).CentreHorizontal());
    mainSizer_->Add(splitter_, wxSizerFlags(1).Expand().Border(wxALL, kBorder));

    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnCloseRequest, this);
    BuildStatusLine();
    SetSizer(mainSizer_);

    notifier_ = std::make_unique<TroubleNotifier>(DataFolder(stationFolder_));
    sound_ = std::make_unique<AlarmSound>();
    GetMenuBar()->Check(kMenuNotifications, notifier_->Enabled());

    core_ = std::make_unique<StationCore>(stationFolder_, prompter_, [](std::function<void()> call) {
        CallOnWindowThread(std::move(call));
    });
    core_->OnActivity([this](const CoreActivity& activity) { ShowActivity(activity); });
    core_->OnNotifyStatus([this](const std::vector<ChannelStatus>& channels) { ShowNotifyStatus(channels); });
    core_->OnJournalReplaced([this] {
        ShowAlarmStates();
        if (journal_) journal_->Reload();
    });
    historyReader_ = std::make_unique<HistoryReader>(prompter_);

    // The window is shown first, greyed out, with the units the node list file names; the core builds
    // the list meanwhile.
    Disable();
    OpenNodeList();
}

void MainFrame::OpenNodeList() {
    // Read here without a word about damage: the node list reads the file again and reports it.
    tree_->ShowListed(ReadNodeListFile(DataFolder(stationFolder_) / kNodeListFileName).groups);
    core_->Open([this] { NodeListOpened(); },
                [this](std::vector<int> changed, WriteFailures failures) { UnitsDiscovered(changed, failures); });
}

void MainFrame::NodeListOpened() {
    tree_->Fill(View());
    // A station that opens tells the last poll of its earlier run, as its database holds it.
    if (lastPollText_ == kNoPollYet && View().RecordedLastPoll()) {
        const RecordedPoll& last = *View().RecordedLastPoll();
        lastPollText_ = kLastPoll + FormatPollTime(static_cast<std::time_t>(last.time));
        lastPollDuration_ = " (" + FormatPollDuration(last.duration) + ")";
        ShowLastPoll();
    }
    sound_->SetEnabled(View().Alarms().sound);
    GetMenuBar()->Check(kMenuSound, sound_->Enabled());
    ShowAlarmStates();
    if (IsEnabled()) return;  // opened again after an import
    // The window is on screen with its size: from now on the tree and the grid share a change of it.
    splitter_->SetSashGravity(0.5);
    Enable();
    LoadTimer();
    std::vector<std::function<void()>> waiting = std::move(whenLoaded_);
    for (const std::function<void()>& action : waiting) action();
}

void MainFrame::UnitsDiscovered(const std::vector<int>& changed, const WriteFailures& failures) {
    tree_->ShowUnitsAgain(View(), changed);
    tree_->ShowAsked(View());
    if (failures.count > 0) ShowNotice(FilesNotWrittenText(failures), kCaptionWarning);
}

void MainFrame::ShowActivity(const CoreActivity& activity) {
    if (stopping_) return;
    const bool pollRuns = activity.running == "опрос";
    if (pollRuns)
        statusLine_->SetStatusText(ToWx(PollProgressText(activity)), 0);
    else if (!activity.running.empty())
        statusLine_->SetStatusText(ToWx(kRunning + activity.running), 0);
    else
        ShowLastPoll();
    if (pollRuns || !activity.running.empty()) showingLastPoll_ = false;
    const std::string waiting = WaitingText(activity, pollRuns);
    if (!waiting.empty())
        statusLine_->SetStatusText(ToWx(waiting), 1);
    else if (pollTimer_.IsRunning())
        ShowCountdown();
    else
        statusLine_->SetStatusText(ToWx(kNoPeriod), 1);
    pollButton_->Enable(!core_->Polling());
}

void MainFrame::WhenLoaded(std::function<void()> action) {
    if (Loaded())
        action();
    else
        whenLoaded_.push_back(std::move(action));
}

bool MainFrame::Loaded() const { return core_ && core_->View()->Loaded(); }

std::function<void(wxCommandEvent&)> MainFrame::OnceLoaded(std::function<void(wxCommandEvent&)> command) {
    return [this, command = std::move(command)](wxCommandEvent& event) {
        if (Loaded()) command(event);
    };
}

MainFrame::~MainFrame() {
    SaveTimer();
    core_.reset();  // finishes what it runs and writes the node list's files, when Stop has not
    tray_.reset();
    // A help or graph window left open would keep the program running without its main window (and
    // a graph window redraws from the node list, which goes with this window).
    for (wxFrame* help : helpWindows_)
        if (help) help->Destroy();
    for (wxWindow* window : wxTopLevelWindows)
        if (window != this) window->Destroy();
}

void MainFrame::BuildMenus() {
    // The commands that work on the node list wait until it is built (OnceLoaded).
    const auto importMap = OnceLoaded([this](wxCommandEvent&) {
        if (const std::optional<std::string> map = ChooseMapFile(this)) ImportMap(*map);
    });
    const auto databaseFolder = OnceLoaded([this](wxCommandEvent&) { ChooseDatabaseFolder(this, *core_); });
    const auto commonLimits = OnceLoaded([this](wxCommandEvent&) { OpenTypeLimits(this, *core_); });
    const auto deleteNode = OnceLoaded([this](wxCommandEvent& event) { OnDeleteNode(event); });
    const auto trayOption = [this](wxCommandEvent&) { tray_->AskToSwitchOption(); };
    const auto resetSettings = OnceLoaded([this](wxCommandEvent&) { ResetLimitSettings(this, *core_); });
    const auto about = [](wxCommandEvent&) {
        ShowNotice(std::string("Версия программы: ") + kVersion, kAboutCaption);
    };

    auto* file = new wxMenu;
    file->Append(kMenuImportMap, L"&Импорт карты Dravelline");
    Bind(wxEVT_MENU, importMap, kMenuImportMap);
    file->Append(kMenuDatabaseFolder, L"&Установить папку сохранения БД");
    Bind(wxEVT_MENU, databaseFolder, kMenuDatabaseFolder);

    file->Append(kMenuJournal, L"&Журнал событий\tCtrl+J");
    Bind(wxEVT_MENU, OnceLoaded([this](wxCommandEvent&) { OpenJournal(); }), kMenuJournal);
    file->Append(kMenuPollStatistics, L"&Статистика опроса");
    Bind(wxEVT_MENU, OnceLoaded([this](wxCommandEvent&) { OpenPollStatistics(*core_, *historyReader_); }),
         kMenuPollStatistics);

    auto* settings = new wxMenu;
    settings->Append(kMenuCommonLimits, L"&Задать общее пороговое значение");
    Bind(wxEVT_MENU, commonLimits, kMenuCommonLimits);
    settings->Append(kMenuDeleteNode, L"&Удалить узел");
    Bind(wxEVT_MENU, deleteNode, kMenuDeleteNode);
    settings->Append(kMenuTrayOption, L"&Сворачивать в system tray");
    Bind(wxEVT_MENU, trayOption, kMenuTrayOption);
    settings->Append(kMenuResetSettings, L"&Сбросить настройки");
    Bind(wxEVT_MENU, resetSettings, kMenuResetSettings);
    settings->AppendCheckItem(kMenuNotifications, L"&Уведомлять о новых отказах");
    Bind(wxEVT_MENU, &MainFrame::OnNotificationsSwitch, this, kMenuNotifications);
    settings->AppendCheckItem(kMenuSound, L"Зв&ук при новых тревогах");
    Bind(wxEVT_MENU, OnceLoaded([this](wxCommandEvent& event) { OnSoundSwitch(event); }), kMenuSound);
    settings->Append(kMenuNotifyChannels, L"&Оповещения…");
    Bind(wxEVT_MENU, OnceLoaded([this](wxCommandEvent&) {
             NotifyDialog dialog(this, *core_);
             dialog.ShowModal();
         }),
         kMenuNotifyChannels);

    auto* help = new wxMenu;
    help->Append(kMenuAbout, L"&О программе");
    Bind(wxEVT_MENU, about, kMenuAbout);
    help->Append(kMenuHelp, L"&Справка");
    Bind(wxEVT_MENU, &MainFrame::OnHelp, this, kMenuHelp);

    // Ctrl+F puts the focus in the filter box above the tree; no menu names it.
    wxAcceleratorEntry findUnit(wxACCEL_CTRL, 'F', kFocusFilter);
    SetAcceleratorTable(wxAcceleratorTable(1, &findUnit));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { FocusFilter(); }, kFocusFilter);

    auto* bar = new wxMenuBar;
    bar->Append(file, L"&Файл");
    bar->Append(settings, L"&Настройки");
    bar->Append(help, L"&Помощь");
    SetMenuBar(bar);
}

void MainFrame::BuildButtonRow() {
    buttonRowSizer_ = new wxBoxSizer(wxHORIZONTAL);
    pollButton_ = new wxButton(this, wxID_ANY, L"Получить параметры", wxDefaultPosition,
                               kPollButtonSize);
    periodButton_ = new wxButton(this, wxID_ANY, L"Установить период \nсбора данных",
                                 wxDefaultPosition, kPollButtonSize);
    buttonRowSizer_->Add(pollButton_);
    buttonRowSizer_->Add(periodButton_);
    pollButton_->Bind(wxEVT_BUTTON, OnceLoaded([this](wxCommandEvent& event) { OnPollButton(event); }));
    periodButton_->Bind(wxEVT_BUTTON, OnceLoaded([this](wxCommandEvent& event) { OnPeriodButton(event); }));
}

void MainFrame::BuildPanes() {
    splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxSP_3D | wxSP_LIVE_UPDATE, "splitter");
    // The panes' own best sizes (the grid's grows with its rows) must not make the window's layout
    // taller than the window: the splitter asks for no more than its two smallest panes.
    splitter_->SetMinimumPaneSize(FromDIP(kMinPaneHeight));
    const int smallest = 2 * FromDIP(kMinPaneHeight) + splitter_->GetSashSize();
    splitter_->SetMinSize(wxSize(smallest, smallest));
    // Until the window is on screen with its node list, the changes of its size that the toolkit makes
    // while it shows the window go to the tree, so that the grid's pane keeps its starting height;
    // from then on both panes share a change of the window's height (LoadNodeList).
    splitter_->SetSashGravity(1.0);
    // The toolkit sizes the splitter down to nothing now and then while the window comes up (before it
    // is laid out); the splitter would squeeze a pane to its minimum and lose the split for good.
    splitter_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        if (event.GetSize().y >= splitter_->GetMinSize().y) event.Skip();
    });

    auto* treePane = new wxPanel(splitter_, wxID_ANY);
    // Above the tree: the filter box. Enter in it opens the first unit found, as activating its row does.
    filterBox_ = new TreeFilterBox(
        treePane, [this](const std::string& typed) { tree_->SetFilter(typed); },
        [this] {
            const wxDataViewItem first = tree_->FirstUnitRow();
            if (first.IsOk())
                OpenRow(first);
            else
                wxBell();
        });
    tree_ = new TreeGroupList(treePane);
    HistorySource history;
    history.graph = [this](int id, const BoardKey& board, const GraphOptions& options, int64_t start, int64_t end) {
        return historyReader_->Graph(View(), id, board, options, start, end);
    };
    history.graphInMemory = [this](int id, const BoardKey& board, const GraphOptions& options, int64_t start,
                                   int64_t end) {
        return historyReader_->GraphInMemory(View(), id, board, options, start, end);
    };
    history.values = [this](int id, const BoardKey& board, const std::vector<int>& params, int64_t start,
                            int64_t end) { return historyReader_->Values(View(), id, board, params, start, end); };
    history.boardType = [this](int id, const BoardKey& board) -> const board_type::BoardType* {
        const HistoryBoard* stored = View().FindHistory(id, board);
        return stored ? stored->type : nullptr;
    };
    history.exportTo = [this](int id, const BoardKey& board, int64_t start, int64_t end,
                              const std::filesystem::path& file) {
        return historyReader_->Export(View(), id, board, start, end, file);
    };
    history.hasUnit = [this](int id, const std::string& name) {
        const NodeParam* node = View().FindNode(id);
        return node && node->name == name;
    };
    history_ = std::make_unique<HistoryCommands>(std::move(history));
    tree_->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent& event) { OpenRow(event.GetItem()); });
    AddTreeMenu();
    addButton_ = new wxButton(treePane, wxID_ANY, L"Добавить блок");
    addButton_->Bind(wxEVT_BUTTON, OnceLoaded([this](wxCommandEvent& event) { OnAddNode(event); }));
    auto* treePaneSizer = new wxBoxSizer(wxVERTICAL);
    treePaneSizer->Add(filterBox_, wxSizerFlags(0).Expand().Border(wxBOTTOM, kBorder / 2));
    treePaneSizer->Add(tree_, wxSizerFlags(1).Expand().Border(wxBOTTOM, kBorder));
    treePaneSizer->Add(addButton_, wxSizerFlags(0).CentreHorizontal().Border(wxBOTTOM, kBorder / 2));
    treePane->SetSizer(treePaneSizer);

    grid_ = new log_grid::LogGrid(splitter_);
    // A negative position counts from the lower edge (the sash's height included); the splitter puts it
    // in place once it has its size.
    splitter_->SplitHorizontally(treePane, grid_, -(FromDIP(kGridPaneHeight) + splitter_->GetSashSize()));
}

void MainFrame::ShowLastPoll() {
    showingLastPoll_ = true;
    const int border = FromDIP(kBorder);
    const std::string full = lastPollText_ + lastPollDuration_;
    const int fullWidth = statusLine_->GetTextExtent(ToWx(full)).x;
    const bool fits = fullWidth + countdownWidth_ + 3 * border <= statusLine_->GetClientSize().x;
    const int notifyWidth = notifyText_.empty() ? 0 : statusLine_->GetTextExtent(ToWx(notifyText_)).x + border;
    const int pollWidth = std::max(pollTimeWidth_, fits ? fullWidth : 0) + border;
    // The notifications' field takes what the poll's and the countdown's fields leave: they stay whole,
    // and its tooltip tells what it cannot show.
    const int countdownWidth = std::max(countdownWidth_, statusLine_->GetTextExtent(ToWx(kNoPeriod)).x);
    const int room = std::max(0, statusLine_->GetClientSize().x - pollWidth - countdownWidth - 3 * border);
    const int widths[] = {pollWidth, -1, std::min(notifyWidth, room)};
    const int fields = notifyText_.empty() ? 2 : 3;
    if (statusLine_->GetFieldsCount() != fields) statusLine_->SetFieldsCount(fields);
    statusLine_->SetStatusWidths(fields, widths);
    if (fields == 3) statusLine_->SetStatusText(ToWx(notifyText_), 2);
    statusLine_->SetStatusText(ToWx(fits ? full : lastPollText_), 0);
}

void MainFrame::OpenRow(const wxDataViewItem& row) {
    if (!Loaded()) return;  // the rows listed before the list is built stand for no unit
    OpenUnitDialog(this, *tree_, *core_, row, [this](ChangeNodeDlg& dialog) { history_->BindTo(dialog); });
}

void MainFrame::FocusFilter() {
    filterBox_->SetFocus();
    filterBox_->SelectAll();
}

void MainFrame::BuildStatusLine() {
    // The two texts side by side must fit a window of 560 pixels: the status line keeps the toolkit's
    // own font and leaves out the size grip (the window's border resizes it as well).
    // The line's tips are its own (ShowStatusTip): the toolkit's tips of shortened fields leave no room
    // for the notification field's list.
    statusLine_ = CreateStatusBar(2, wxSTB_DEFAULT_STYLE & ~wxSTB_SIZEGRIP & ~wxSTB_SHOW_TIPS, wxID_ANY, "status_line");
    statusLine_->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
        event.Skip();
        ShowStatusTip(event.GetPosition());
    });
    statusLine_->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // The time of the last poll takes the room its longest text needs; the countdown the rest.
    pollTimeWidth_ = std::max(statusLine_->GetTextExtent(ToWx(std::string(kLastPoll) + "00.00.00 00:00")).x,
                              statusLine_->GetTextExtent(ToWx("Идет опрос: 00000 из 00000")).x);
    countdownWidth_ = statusLine_->GetTextExtent(ToWx(kNextPollIn + std::string("1439:59"))).x;
    lastPollText_ = kNoPollYet;
    ShowLastPoll();
    // The poll's duration goes after its time where the window leaves room for it: judged when the
    // status line itself has its new size.
    statusLine_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // Later, once the status line has its new size; by then work may have taken the field.
        CallAfter([this] {
            if (showingLastPoll_) ShowLastPoll();
        });
    });
    statusLine_->SetStatusText(ToWx(kNoPeriod), 1);
}

void MainFrame::ShowNotifyStatus(const std::vector<ChannelStatus>& channels) {
    if (stopping_) return;
    const std::time_t now = std::time(nullptr);
    notifyText_ = NotifyStatusText(channels, now);
    notifyTip_ = NotifyStatusTooltip(channels, now);
    // The widths of the fields go with the first field's text: laid out again as it is.
    const bool lastPollShown = showingLastPoll_;
    const wxString first = statusLine_->GetStatusText(0);
    ShowLastPoll();
    if (!lastPollShown) {
        statusLine_->SetStatusText(first, 0);
        showingLastPoll_ = false;
    }
}

void MainFrame::ShowStatusTip(const wxPoint& at) {
    wxString tip;
    for (int field = 0; field < statusLine_->GetFieldsCount(); ++field) {
        wxRect rect;
        if (!statusLine_->GetFieldRect(field, rect) || !rect.Contains(at)) continue;
        if (field == 2)
            tip = ToWx(notifyTip_);
        else if (statusLine_->GetField(field).IsEllipsized())
            tip = statusLine_->GetStatusText(field);
    }
    if (tip.empty())
        statusLine_->UnsetToolTip();
    else if (statusLine_->GetToolTipText() != tip)
        statusLine_->SetToolTip(tip);
}

void MainFrame::BringToFront() {
    if (stopping_) return;  // going: a second start finds it gone soon
    Iconize(false);
    Show(true);
    Raise();
    SetFocus();
}

void MainFrame::CloseForShutdown() { Close(true); }

void MainFrame::OnCloseRequest(wxCloseEvent& event) {
    // The window goes once the core has finished (FinishStop), not now.
    if (event.CanVeto()) event.Veto();
    if (stopping_) return;
    if (event.CanVeto() && !AskYesNo(this, kCloseQuestion, kCaptionWarning)) return;
    BeginStop();
}

void MainFrame::BeginStop() {
    stopping_ = true;
    SaveTimer();
    pollTimer_.Stop();
    Hide();
    core_->Stop([this] { FinishStop(); });
}

void MainFrame::FinishStop() {
    // A dialog or box still open runs an event loop of its own over a window that is about to go: each
    // is ended, and the window goes at the first idle time with none open, once their loops have
    // returned. The window is hidden: the application's idle time is watched, not the window's.
    wxTheApp->Bind(wxEVT_IDLE, &MainFrame::OnIdleWhileEnding, this);
    wxWakeUpIdle();
}

void MainFrame::OnIdleWhileEnding(wxIdleEvent& event) {
    event.Skip();
    bool open = CloseMessageBoxes();
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) {
            dialog->EndModal(wxID_CANCEL);
            open = true;
        }
    }
    if (open) {
        event.RequestMore();
        return;
    }
    wxTheApp->Unbind(wxEVT_IDLE, &MainFrame::OnIdleWhileEnding, this);
    Destroy();
}

}  // namespace kestal
