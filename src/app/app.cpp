#include "app/app.h"

#include <wx/evtloop.h>

#include <csignal>

#include "app/instance_channel.h"
#include "platform/diag_log.h"
#include "platform/station_folder.h"
#include "snmp/snmp_library.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"

namespace kestal {

App::App(std::filesystem::path stationFolder, bool& handedOver)
    : stationFolder_(std::move(stationFolder)), handedOver_(handedOver) {}

App::~App() = default;

bool App::OnInit() {
    instanceChecker_ = std::make_unique<wxSingleInstanceChecker>();
    instanceChecker_->CreateDefault();
    if (instanceChecker_->IsAnotherRunning()) {
        SendRaise(ChannelService());
        handedOver_ = true;
        return false;
    }

    // The log first: the SNMP library's messages from its start go into it.
    SetUpDiagLog(DataFolder(stationFolder_).string());
    StartSnmpLibrary();

    auto* frame = new MainFrame("Kestal", stationFolder_);
    mainFrame_ = frame;
    frame->SetSize(wxSize(800, 600));
    frame->Centre(wxBOTH);
    frame->Show(true);

    shutdownRetry_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CloseForShutdown(); });
    SetSignalHandler(SIGTERM, &App::OnShutdownSignal);
    SetSignalHandler(SIGINT, &App::OnShutdownSignal);

    if (const std::filesystem::path service = ChannelService(); !service.empty()) {
        channelServer_ = std::make_unique<CServer>([this] { BringMainFrameToFront(); });
        channelServer_->Register(service);
    }
    return true;
}

int App::OnExit() {
    instanceChecker_.reset();
    channelServer_.reset();
    StopSnmpLibrary();
    return wxApp::OnExit();
}

void App::BringMainFrameToFront() {
    if (mainFrame_) mainFrame_->BringToFront();
}

void App::CloseForShutdown() {
    if (!mainFrame_) return;
    // A window destroyed under an open box or dialog would pull the ground from under the code that
    // opened it; try again once the operator has answered.
    if (MessageBoxOpen() || wxEventLoopBase::GetActive() != GetMainLoop()) {
        shutdownRetry_.StartOnce(500);
        return;
    }
    mainFrame_->CloseForShutdown();
    // The signal did not come as a window event, so nothing else wakes the idle processing that
    // deletes the window.
    wxWakeUpIdle();
}

void App::OnShutdownSignal(int) {
    if (auto* app = dynamic_cast<App*>(wxTheApp)) app->CloseForShutdown();
}

}  // namespace kestal
