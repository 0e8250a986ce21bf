#include "app/app.h"

#include <wx/evtloop.h>

#include <csignal>
#include <iostream>

#include "app/instance_channel.h"
#include "app/station_locale.h"
#include "platform/diag_log.h"
#include "platform/runtime_folder.h"
#include "platform/station_folder.h"
#include "platform/station_lock.h"
#include "platform/prompter.h"
#include "network/core_libraries.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"

namespace kestal {

namespace {
// A poll of kestal-cli on a big station takes seconds; the window waits that long before it gives up.
constexpr std::chrono::milliseconds kWindowWait{10000};
}  // namespace

App::App(std::filesystem::path stationFolder, std::optional<int>& handOverStatus)
    : stationFolder_(std::move(stationFolder)), handOverStatus_(handOverStatus) {}

App::~App() = default;

bool App::OnInit() {
    instanceChecker_ = std::make_unique<wxSingleInstanceChecker>();
    // Without a safe runtime folder there is no channel; the lock then keeps to the toolkit's default.
    if (const std::filesystem::path folder = UserRuntimeFolder(); !folder.empty())
        instanceChecker_->Create(kInstanceLockName, wxString::FromUTF8(folder.string()));
    else
        instanceChecker_->CreateDefault();
    if (instanceChecker_->IsAnotherRunning()) {
        const std::filesystem::path service = ChannelService();
        if (SendRaise(service)) {
            handOverStatus_ = 0;
            return false;
        }
        std::cerr << "kestal: станция уже запущена этим пользователем, но не отвечает"
                  << (service.empty() ? std::string() : " по каналу " + service.string())
                  << " (она ещё загружается или её канал не открылся); её окно не поднято.\n";
        handOverStatus_ = 1;
        return false;
    }

    // Before the first window: the toolkit's dialogs and dates in the station's language.
    SetUpLocale(kStationLocale);
    // The log first: the SNMP library's messages from its start go into it.
    SetUpDiagLog(DataFolder(stationFolder_).string());
    StartCoreLibraries();

    // The window is the station's writer for its whole run; a command of kestal-cli that writes gets
    // a moment to finish.
    stationLock_ = std::make_unique<StationLock>(DataFolder(stationFolder_), "kestal", kWindowWait);
    if (!stationLock_->Held()) {
        const std::string refusal = stationLock_->RefusalText(stationFolder_);
        std::cerr << "kestal: " << refusal << "\n";
        ShowNotice(refusal, kCaptionWarning);
        handOverStatus_ = 1;
        return false;
    }

    // Before the window: a box the window shows while it is made (a bad setting) must not leave a
    // signal to kill the process with nothing saved.
    SetSignalHandler(SIGTERM, &App::OnShutdownSignal);
    SetSignalHandler(SIGINT, &App::OnShutdownSignal);

    auto* frame = new MainFrame("Kestal", stationFolder_);
    mainFrame_ = frame;
    frame->SetSize(wxSize(800, 600));
    frame->Centre(wxBOTH);
    frame->Show(true);
    if (shutdownRequested_) frame->CloseForShutdown();

    // The channel opens once the node list is built: a second start meanwhile finds nobody to hand
    // over to and leaves this one alone.
    frame->WhenLoaded([this] {
        if (const std::filesystem::path service = ChannelService(); !service.empty()) {
            channelServer_ = std::make_unique<CServer>([this] { BringMainFrameToFront(); });
            channelServer_->Register(service);
        }
    });
    return true;
}

int App::OnExit() {
    instanceChecker_.reset();
    channelServer_.reset();
    StopCoreLibraries();
    return wxApp::OnExit();
}

void App::BringMainFrameToFront() {
    if (mainFrame_) mainFrame_->BringToFront();
}

void App::CloseForShutdown() {
    if (!mainFrame_) {
        // The window is still being made: what it shows meanwhile is closed, and it closes once made.
        shutdownRequested_ = true;
        CloseMessageBoxes();
        return;
    }
    // The window finishes the station's work, closes what dialogs and boxes are open, and goes.
    mainFrame_->CloseForShutdown();
    // The signal did not come as a window event, so nothing else wakes the idle processing that
    // deletes the window.
    wxWakeUpIdle();
}

void App::OnShutdownSignal(int) {
    if (auto* app = dynamic_cast<App*>(wxTheApp)) app->CloseForShutdown();
}

}  // namespace kestal
