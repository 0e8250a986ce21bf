// The main window's polling: the poll button, the poll timer and its file, and a poll's report shown.
#include <wx/button.h>
#include <wx/numdlg.h>
#include <wx/statusbr.h>

#include <filesystem>
#include <optional>

#include "network/out_of_limits.h"
#include "network/poll_countdown.h"
#include "platform/atomic_file.h"
#include "ui/graph_frame.h"
#include "ui/journal_frame.h"
#include "ui/log_grid.h"
#include "ui/poll_statistics_window.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/station_tray.h"
#include "ui/status_line_texts.h"
#include "ui/tree_group_list.h"
#include "ui/trouble_notifier.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr int kTickMilliseconds = 1000;
constexpr int kStartPeriod = 60;  // minutes offered by the period entry
constexpr const char* kTimerCaption = "Таймер";
constexpr const char* kTimerStarted = "Таймер успешно запущен!";
constexpr const char* kTimerStopped = "Таймер успешно остановлен!";
constexpr const char* kBadPeriod = "Введено неверное значение! Таймер не запущен.";

// A stopped timer whose file is still there.
std::string TimerFileKeptText(const std::filesystem::path& file) {
    return "Таймер остановлен, но файл " + file.string() +
           " не удалось удалить: при следующем запуске программы таймер запустится снова.";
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

// Polling -------------------------------------------------------------------------------------------

bool MainFrame::DoPoll() {
    if (!Loaded() || stopping_) return false;
    const bool queued = core_->Poll([this](PollReport report) { ShowPollReport(std::move(report)); });
    pollButton_->Enable(!core_->Polling());
    return queued;
}

void MainFrame::ShowPollReport(PollReport report) {
    if (stopping_) return;  // stored; the window is going
    // Only the units whose boards changed are shown again: a tree filled anew at ten thousand units
    // takes seconds.
    if (report.treeChanged) tree_->ShowUnitsAgain(View(), report.changedUnits);
    lastPollText_ = kLastPoll + FormatPollTime(report.time);
    lastPollDuration_ = " (" + FormatPollDuration(report.statistics.duration) + ")";
    ShowLastPoll();
    tray_->ShowPoll(report.time, report.outOfLimits);
    notifier_->AfterPoll(report, View().AlarmState().unacknowledged);
    ShowAlarmStates(report.journal.raised);
    if (journal_) journal_->Reload();
    // The grid keeps the rows: thousands of them are handed over, not copied.
    grid_->ShowPoll(report.outOfLimits);
    TellGraphsOfPoll(report.storedBoards);
    TellStatisticsOfPoll();
    // The next poll by the timer is a whole period after this one has ended.
    if (pollTimer_.IsRunning()) {
        countdown_.Restart();
        if (core_->Activity().waiting.empty()) ShowCountdown();
    }
    // A poll that could not store everything is no good poll: the operator learns of it at once.
    if (report.writeFailures.count > 0) ShowNotice(WriteFailuresText(report.writeFailures), kCaptionWarning);
}

void MainFrame::OnPollButton(wxCommandEvent&) { DoPoll(); }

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
    // While a poll runs the countdown stands still: it starts again once the poll has ended.
    if (!tickGate_.Admit(core_->Polling()) || !Loaded()) return;
    Tick();
}

void MainFrame::Tick() {
    const bool due = countdown_.Tick();
    if (core_->Activity().waiting.empty()) ShowCountdown();
    if (due) DoPoll();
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
        if (pollTimer_.IsRunning() && !core_->Polling()) Tick();
    });
}

}  // namespace kestal
