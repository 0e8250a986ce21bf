#include "ui/main_frame.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/numdlg.h>
#include <wx/power.h>
#include <wx/sizer.h>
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
#include "ui/trouble_notifier.h"
#include "ui/unit_dialog_opener.h"
#include "ui/wait_dialog.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

const wxSize kPollButtonSize(200, 50);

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
constexpr const char* kDeleteQuestion = "Действительно удалить узел? Операция необратима!";

constexpr const wchar_t* kWaitAdding = L"Идет добавление блока...";
constexpr const wchar_t* kWaitRebuilding = L"Идет обновление списка блоков...";

constexpr const char* kAboutCaption = "О программе";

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

    treeRowSizer_ = new wxBoxSizer(wxHORIZONTAL);
    tree_ = new TreeGroupList(this, stationFolder_);
    treeRowSizer_->Add(tree_, wxSizerFlags(1).Expand());
    history_ = std::make_unique<HistoryCommands>([this]() -> NodeList& { return tree_->GetNodeList(); });
    tree_->Bind(wxEVT_TREELIST_ITEM_ACTIVATED, [this](wxTreeListEvent& event) {
        if (!Loaded()) return;  // the rows listed before the units have answered carry no unit
        OpenUnitDialog(this, *tree_, event.GetItem(), [this](ChangeNodeDlg& dialog) { history_->BindTo(dialog); });
    });

    addButton_ = new wxButton(this, wxID_ANY, L"Добавить блок");
    addButton_->Bind(wxEVT_BUTTON, OnceLoaded([this](wxCommandEvent& event) { OnAddNode(event); }));
    gridRowSizer_ = new wxBoxSizer(wxHORIZONTAL);
    grid_ = new log_grid::LogGrid(this);
    gridRowSizer_->Add(grid_, wxSizerFlags(1).Expand());

    const wxSizerFlags centred = wxSizerFlags(0).CentreHorizontal();
    const wxSizerFlags stretched = wxSizerFlags(1).Expand().Border(wxALL, 10);
    mainSizer_->Add(buttonRowSizer_, centred);
    mainSizer_->Add(treeRowSizer_, stretched);
    mainSizer_->Add(addButton_, centred);
    mainSizer_->Add(gridRowSizer_, stretched);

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

void MainFrame::BuildStatusLine() {
    statusLine_ = CreateStatusBar(2, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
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
    Layout();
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
    // The countdown and the timer file stay as they are: the next start goes on from the file.
    pollTimer_.Stop();
    ShowNotice(kTimerStopped, kTimerCaption);
    statusLine_->SetStatusText(ToWx(kNoPeriod), 1);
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
    wxTextEntryDialog entry(this, ToWx(kDeletePrompt), ToWx(kDeleteCaption), wxEmptyString,
                            wxOK | wxCANCEL | wxCENTRE);
    if (entry.ShowModal() != wxID_OK) return;
    const std::string ip = FromWx(entry.GetValue());

    NodeList& list = tree_->GetNodeList();
    const std::optional<int> found = list.FindUnitByAddress(ip);
    if (!found) {
        ShowNotice(kNoSuchAddress, kCaptionMessage);
        return;
    }
    if (!AskYesNo(this, kDeleteQuestion, kDeleteCaption)) return;
    const WriteFailures failures = list.RemoveNode(*found);
    {
        WaitDialog wait(this, kWaitRebuilding);
        tree_->Rebuild(&wait);
    }
    if (failures.count > 0) ShowNotice(FilesNotWrittenText(failures), kCaptionWarning);
}

void MainFrame::OnHelp(wxCommandEvent&) {
    if (wxFrame* help = OpenHelp(stationFolder_)) helpWindows_.emplace_back(help);
}

void MainFrame::OnNotificationsSwitch(wxCommandEvent&) {
    notifier_->Switch();
    GetMenuBar()->Check(kMenuNotifications, notifier_->Enabled());
}

}  // namespace kestal
