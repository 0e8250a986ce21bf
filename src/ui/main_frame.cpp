#include "ui/main_frame.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/numdlg.h>
#include <wx/panel.h>
#include <wx/power.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/taskbar.h>
#include <wx/textdlg.h>

#include <ctime>
#include <optional>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/prompter.h"
#include "platform/station_folder.h"
#include "ui/add_node_dlg.h"
#include "ui/change_node_dlg.h"
#include "ui/database_folder_command.h"
#include "ui/help_window.h"
#include "ui/history_commands.h"
#include "ui/limit_reset_command.h"
#include "ui/log_grid.h"
#include "ui/map_import_command.h"
#include "ui/message_box.h"
#include "ui/responsive_run.h"
#include "ui/station_look.h"
#include "ui/station_tray.h"
#include "ui/tree_group_list.h"
#include "ui/tree_node_data.h"
#include "ui/trouble_notifier.h"
#include "ui/unit_dialog_opener.h"
#include "ui/wait_dialog.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

const wxSize kPollButtonSize(200, 50);
constexpr int kGridPaneHeight = 200;  // the grid's pane at the start
// Neither pane of the splitter gets smaller: the tree keeps its header and a row above "Добавить
// блок", the grid its labels and a row.
constexpr int kMinPaneHeight = 90;
constexpr int kBorder = 10;

constexpr const char* kCloseQuestion =
    "Вы действительно хотите закрыть программу? При закрытой программе показания собираться не будут.";

constexpr int kTickMilliseconds = 1000;
constexpr int kCloseRetryMilliseconds = 100;
constexpr int kStartPeriod = 60;  // minutes offered by the period entry

constexpr const char* kNoPollYet = "Опроса пока не было";
constexpr const char* kLastPoll = "Последний опрос: ";
constexpr const char* kNoPeriod = "Период сбора данных не установлен";
constexpr const char* kNextPollIn = "До следующего опроса осталось ";

constexpr const char* kTimerCaption = "Таймер";
constexpr const char* kTimerStarted = "Таймер успешно запущен!";
constexpr const char* kTimerStopped = "Таймер успешно остановлен!";
constexpr const char* kBadPeriod = "Введено неверное значение! Таймер не запущен.";

constexpr const char* kNodeExists = "Узел с таким названием или ip уже существует!";
constexpr const char* kFieldEmpty = "Одно из полей не заполнено!";
constexpr const char* kBadAddress = "IP-адрес указан в неверном формате!";
constexpr const char* kNoSuchAddress = "Узла с таким ip-адресом нет!";
constexpr const char* kDeleteCaption = "Удаление узла";
constexpr const char* kDeletePrompt = "Введите ip-адрес. Узел с данным адресом будет удален!";

constexpr const wchar_t* kWaitAdding = L"Идет добавление блока...";
constexpr const wchar_t* kWaitRebuilding = L"Идет обновление списка блоков...";

constexpr const char* kAboutCaption = "О программе";

// The question before a unit is deleted, with the unit it deletes.
std::string DeleteQuestion(const NodeParam& unit) {
    return "Действительно удалить узел «" + unit.name + "» (" + unit.ip + ")? Операция необратима!";
}

// A stopped timer whose file is still there.
std::string TimerFileKeptText(const std::filesystem::path& file) {
    return "Таймер остановлен, но файл " + file.string() +
           " не удалось удалить: при следующем запуске программы таймер запустится снова.";
}

// An address typed without its port that several units have.
std::string SeveralUnitsText(const std::string& host) {
    return "Узлов с адресом " + host + " несколько: укажите адрес вместе с портом.";
}

// The address of the unit of the tree's selected row (a unit row, or a board row of the unit); ""
// when no such row is selected.
std::string SelectedUnitAddress(const TreeGroupList& tree) {
    const wxTreeListItem row = tree.GetSelection();
    if (!row.IsOk()) return {};
    wxClientData* data = tree.GetItemData(row);
    if (auto* unit = dynamic_cast<TreeNodeData<NodeParam>*>(data)) return unit->Get().ip;
    if (auto* board = dynamic_cast<TreeNodeData<BoardRow>*>(data)) return board->Get().unit.ip;
    return {};
}

// The timer stays stopped. The file is kept under another name at once: the next start then does
// not ask again, and a timer started now cannot write over what the operator may want to look at.
void ReportDamagedTimerFile(const std::filesystem::path& file, const FileDamage& damage) {
    const std::filesystem::path keptAs = SetAsideDamagedFile(file);
    std::string text = "Файл " + file.string() + " повреждён: строка " + std::to_string(damage.line) + ", " +
                       damage.what + ". Таймер не запущен";
    text += keptAs.empty() ? "." : "; файл сохранён как " + keptAs.string() + ".";
    ShowNotice(text, kCaptionWarning);
}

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
    closeRetry_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Close(true); });
    BuildStatusLine();
    SetSizer(mainSizer_);

    notifier_ = std::make_unique<TroubleNotifier>(DataFolder(stationFolder_));
    GetMenuBar()->Check(kMenuNotifications, notifier_->Enabled());

    // The node list asks every unit, which takes a while: the window is shown first, greyed out, and
    // the list is built once the event loop runs, under the wait box.
    Disable();
    CallAfter(&MainFrame::LoadNodeList);
}

void MainFrame::LoadNodeList() {
    {
        WaitDialog loading(this, kWaitLoading);
        tree_->Load(&loading);
    }
    // The window is on screen with its size: from now on the tree and the grid share a change of it.
    splitter_->SetSashGravity(0.5);
    Enable();
    LoadTimer();
    std::vector<std::function<void()>> waiting = std::move(whenLoaded_);
    for (const std::function<void()>& action : waiting) action();
}

void MainFrame::WhenLoaded(std::function<void()> action) {
    if (Loaded())
        action();
    else
        whenLoaded_.push_back(std::move(action));
}

bool MainFrame::Loaded() const { return tree_ && tree_->HasNodeList(); }

std::function<void(wxCommandEvent&)> MainFrame::OnceLoaded(std::function<void(wxCommandEvent&)> command) {
    return [this, command = std::move(command)](wxCommandEvent& event) {
        if (Loaded()) command(event);
    };
}

MainFrame::~MainFrame() {
    SaveTimer();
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
    const auto importMap = OnceLoaded([this](wxCommandEvent&) { ChooseAndImportMap(this, *tree_); });
    const auto databaseFolder = OnceLoaded([this](wxCommandEvent&) { ChooseDatabaseFolder(this, *tree_); });
    const auto commonLimits = OnceLoaded([this](wxCommandEvent&) { OpenTypeLimits(this, tree_->GetNodeList()); });
    const auto deleteNode = OnceLoaded([this](wxCommandEvent& event) { OnDeleteNode(event); });
    const auto trayOption = [this](wxCommandEvent&) { tray_->AskToSwitchOption(); };
    const auto resetSettings = OnceLoaded([this](wxCommandEvent&) { ResetLimitSettings(this, *tree_); });
    const auto about = [](wxCommandEvent&) {
        ShowNotice(std::string("Версия программы: ") + kVersion, kAboutCaption);
    };

    auto* file = new wxMenu;
    file->Append(kMenuImportMap, L"&Импорт карты Dravelline");
    Bind(wxEVT_MENU, importMap, kMenuImportMap);
    file->Append(kMenuDatabaseFolder, L"&Установить папку сохранения БД");
    Bind(wxEVT_MENU, databaseFolder, kMenuDatabaseFolder);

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

    auto* help = new wxMenu;
    help->Append(kMenuAbout, L"&О программе");
    Bind(wxEVT_MENU, about, kMenuAbout);
    help->Append(kMenuHelp, L"&Справка");
    Bind(wxEVT_MENU, &MainFrame::OnHelp, this, kMenuHelp);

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
    tree_ = new TreeGroupList(treePane, stationFolder_);
    history_ = std::make_unique<HistoryCommands>([this]() -> NodeList& { return tree_->GetNodeList(); });
    tree_->Bind(wxEVT_TREELIST_ITEM_ACTIVATED, [this](wxTreeListEvent& event) {
        if (!Loaded()) return;  // the rows listed before the units have answered carry no unit
        OpenUnitDialog(this, *tree_, event.GetItem(), [this](ChangeNodeDlg& dialog) { history_->BindTo(dialog); });
    });
    addButton_ = new wxButton(treePane, wxID_ANY, L"Добавить блок");
    addButton_->Bind(wxEVT_BUTTON, OnceLoaded([this](wxCommandEvent& event) { OnAddNode(event); }));
    auto* treePaneSizer = new wxBoxSizer(wxVERTICAL);
    treePaneSizer->Add(tree_, wxSizerFlags(1).Expand().Border(wxBOTTOM, kBorder));
    treePaneSizer->Add(addButton_, wxSizerFlags(0).CentreHorizontal().Border(wxBOTTOM, kBorder / 2));
    treePane->SetSizer(treePaneSizer);

    grid_ = new log_grid::LogGrid(splitter_);
    // A negative position counts from the lower edge (the sash's height included); the splitter puts it
    // in place once it has its size.
    splitter_->SplitHorizontally(treePane, grid_, -(FromDIP(kGridPaneHeight) + splitter_->GetSashSize()));
}

void MainFrame::BuildStatusLine() {
    // The two texts side by side must fit a window of 560 pixels: the status line keeps the toolkit's
    // own font and leaves out the size grip (the window's border resizes it as well).
    statusLine_ = CreateStatusBar(2, wxSTB_DEFAULT_STYLE & ~wxSTB_SIZEGRIP, wxID_ANY, "status_line");
    statusLine_->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // The time of the last poll takes the room its longest text needs; the countdown the rest.
    const int pollTimeWidth = statusLine_->GetTextExtent(ToWx(std::string(kLastPoll) + "00.00.00 00:00")).x;
    const int widths[] = {pollTimeWidth + FromDIP(kBorder), -1};
    statusLine_->SetStatusWidths(2, widths);
    statusLine_->SetStatusText(ToWx(kNoPollYet), 0);
    statusLine_->SetStatusText(ToWx(kNoPeriod), 1);
}

bool MainFrame::OnScreen() const { return IsShown() && !IsIconized() && !tray_->InTray(); }

void MainFrame::BringToFront() {
    Iconize(false);
    Show(true);
    Raise();
    SetFocus();
}

void MainFrame::CloseForShutdown() { Close(true); }

void MainFrame::OnCloseRequest(wxCloseEvent& event) {
    // The node list is in the hands of a worker, or not built yet: the window goes once the work is
    // done. A close that cannot be refused looks again a little later; posted back at once, it would
    // be taken up again by the very loop that waits for the work, and that loop would never get to
    // see the work end.
    if (WorkRunning() || !Loaded()) {
        if (event.CanVeto())
            event.Veto();
        else
            closeRetry_.StartOnce(kCloseRetryMilliseconds);
        return;
    }
    if (event.CanVeto() && !AskYesNo(this, kCloseQuestion, kCaptionWarning)) {
        event.Veto();
        return;
    }
    Destroy();
}

// Polling -------------------------------------------------------------------------------------------

void MainFrame::DoPoll(wxWindow* shownMeanwhile) {
    if (!Loaded()) return;
    PollReport report = tree_->Poll(shownMeanwhile);
    statusLine_->SetStatusText(ToWx(kLastPoll + FormatPollTime(report.time)), 0);
    tray_->ShowPoll(report.time, report.outOfLimits);
    notifier_->AfterPoll(report.outOfLimits);
    // The grid keeps the rows: thousands of them are handed over, not copied.
    grid_->ShowPoll(report.outOfLimits);
    // A poll that could not store everything is no good poll: the operator learns of it at once.
    if (report.writeFailures.count > 0) ShowNotice(WriteFailuresText(report.writeFailures), kCaptionWarning);
}

void MainFrame::OnPollButton(wxCommandEvent&) { PollWithWaitBox(); }

void MainFrame::PollWithWaitBox() {
    // A window hidden in the tray or minimised polls without a box popping up over the desktop.
    if (!OnScreen()) {
        DoPoll();
        return;
    }
    WaitDialog wait(this, kWaitPolling);
    DoPoll(&wait);
}

void MainFrame::OnPeriodButton(wxCommandEvent&) {
    if (pollTimer_.IsRunning()) {
        AskToStopTimer();
        return;
    }
    wxNumberEntryDialog entry(this, L"Введите время в минутах:", wxEmptyString, L"Время", kStartPeriod,
                              kMinPollPeriod, kMaxPollPeriod);
    if (entry.ShowModal() != wxID_OK) return;
    const long period = entry.GetValue();
    if (period < kMinPollPeriod || period > kMaxPollPeriod) {
        ShowNotice(kBadPeriod, kCaptionWarning);
        return;
    }
    countdown_.period = static_cast<int>(period);
    StartTimer();
}

void MainFrame::AskToStopTimer() {
    const std::string question = "Таймер уже запущен с интервалом в " + std::to_string(countdown_.period) +
                                 " минут. Остановить таймер?";
    if (!AskYesNo(this, question, "Остановка")) return;
    pollTimer_.Stop();
    // A file left behind would start the timer again at the next start of the program.
    const std::filesystem::path file = TimerFilePath(stationFolder_);
    const bool removed = RemoveTimerFile(file);
    ShowNotice(kTimerStopped, kTimerCaption);
    statusLine_->SetStatusText(ToWx(kNoPeriod), 1);
    if (!removed) ShowNotice(TimerFileKeptText(file), kCaptionWarning);
}

void MainFrame::StartTimer() {
    pollTimer_.Start(kTickMilliseconds);
    countdown_.Restart();
    Tick();
    Layout();
    ShowNotice(kTimerStarted, kTimerCaption);
    SaveTimer();
}

void MainFrame::OnTimerTick(wxTimerEvent&) {
    // A tick that comes while a poll started by the button runs is dropped, as the ticks of a window
    // that is busy polling are: the countdown goes on once the poll is over.
    if (WorkRunning() || !Loaded()) return;
    Tick();
}

void MainFrame::Tick() {
    const bool due = countdown_.Tick();
    ShowCountdown();
    if (!due) return;
    pollTimer_.Stop();
    PollWithWaitBox();
    countdown_.Restart();
    pollTimer_.Start(kTickMilliseconds);
}

void MainFrame::ShowCountdown() { statusLine_->SetStatusText(ToWx(kNextPollIn + countdown_.Text()), 1); }

void MainFrame::SaveTimer() {
    if (!pollTimer_.IsRunning()) return;
    SaveTimerFile(TimerFilePath(stationFolder_), countdown_);
}

void MainFrame::LoadTimer() {
    const std::filesystem::path file = TimerFilePath(stationFolder_);
    std::optional<FileDamage> damage;
    const std::optional<PollCountdown> saved = LoadTimerFile(file, &damage);
    if (damage) ReportDamagedTimerFile(file, *damage);
    if (!saved) return;
    countdown_ = *saved;
    ShowCountdown();
    pollTimer_.Start(kTickMilliseconds);
    // A poll that is due at once runs from the event loop, not from within the loading.
    CallAfter([this] {
        if (pollTimer_.IsRunning() && !WorkRunning()) Tick();
    });
}

// Adding and deleting units -----------------------------------------------------------------------

void MainFrame::OnAddNode(wxCommandEvent&) {
    std::string ip, name;
    bool ipForm = false;
    {
        AddNodeDlg dialog(this);
        if (dialog.ShowModal() != wxID_OK) return;
        ip = dialog.GetIp();
        name = dialog.GetUnitName();
        ipForm = dialog.CheckIp();
    }
    NodeList& list = tree_->GetNodeList();
    if (list.Exists(ip, name)) {
        ShowNotice(kNodeExists, kCaptionMessage);
        return;
    }
    if (ip.empty() || name.empty() || !ipForm) {
        ShowNotice(ipForm ? kFieldEmpty : kBadAddress, kCaptionMessage);
        return;
    }
    WaitDialog wait(this, kWaitAdding);
    WriteFailures failures;
    RunResponsively([&] { list.AddNode(ip, name, &failures); }, &wait);
    tree_->ReloadNodeList(&wait);
    if (failures.count > 0) ShowNotice(FilesNotWrittenText(failures), kCaptionWarning);
}

void MainFrame::OnDeleteNode(wxCommandEvent&) {
    wxTextEntryDialog entry(this, ToWx(kDeletePrompt), ToWx(kDeleteCaption), ToWx(SelectedUnitAddress(*tree_)),
                            wxOK | wxCANCEL | wxCENTRE);
    if (entry.ShowModal() != wxID_OK) return;
    const std::optional<int> found = UnitToDelete(FromWx(entry.GetValue()));
    if (!found) return;

    NodeList& list = tree_->GetNodeList();
    if (!AskYesNo(this, DeleteQuestion(*list.FindNode(*found)), kDeleteCaption)) return;
    const WriteFailures failures = list.RemoveNode(*found);
    {
        WaitDialog wait(this, kWaitRebuilding);
        tree_->Rebuild(&wait);
    }
    if (failures.count > 0) ShowNotice(FilesNotWrittenText(failures), kCaptionWarning);
}

std::optional<int> MainFrame::UnitToDelete(const std::string& ip) {
    const NodeList& list = tree_->GetNodeList();
    if (const std::optional<int> exact = list.FindUnitByAddress(ip)) return exact;
    const std::vector<int> withPort = list.FindUnitsByHost(ip);
    if (withPort.size() == 1) return withPort.front();
    ShowNotice(withPort.empty() ? std::string(kNoSuchAddress) : SeveralUnitsText(ip), kCaptionMessage);
    return std::nullopt;
}

void MainFrame::OnHelp(wxCommandEvent&) {
    if (wxFrame* help = OpenHelp(stationFolder_)) helpWindows_.emplace_back(help);
}

void MainFrame::OnNotificationsSwitch(wxCommandEvent&) {
    notifier_->Switch();
    GetMenuBar()->Check(kMenuNotifications, notifier_->Enabled());
}

}  // namespace kestal
