#pragma once
// App: the station's application object. At start it decides whether this process may run at all (one
// station per user: a second start hands "raise" to the running one and ends without a window), starts
// the SNMP library, sets up the diagnostic log in the station's data folder, builds and shows the main
// window and, last, opens the single-instance channel. OnExit takes these down in the reverse order:
// the lock, the channel, the SNMP library.
//
// The lock and the channel lie in the user's runtime folder (UserRuntimeFolder), found by the same rule.
// The station folder is chosen before the toolkit starts (see main.cpp) and handed in.
#include <wx/app.h>
#include <wx/snglinst.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace kestal {

class CServer;
class MainFrame;
class StationLock;

class App : public wxApp {
public:
    // `handOverStatus` is set when this start found the station running: 0 when it handed control to
    // it, 1 when the running station could not be reached (said on stderr) or another program (a
    // command of kestal-cli) kept writing the station folder (said in a box).
    App(std::filesystem::path stationFolder, std::optional<int>& handOverStatus);
    ~App() override;

    bool OnInit() override;
    int OnExit() override;

private:
    void BringMainFrameToFront();
    // The system asks the process to end (log-off, shutdown, Ctrl+C): close the window without the
    // question, as soon as no message box or dialog is waiting for the operator.
    void CloseForShutdown();
    static void OnShutdownSignal(int signal);

    std::filesystem::path stationFolder_;
    std::optional<int>& handOverStatus_;
    wxWeakRef<MainFrame> mainFrame_;
    bool shutdownRequested_ = false;  // asked for while the window was being made
    std::unique_ptr<wxSingleInstanceChecker> instanceChecker_;
    std::unique_ptr<CServer> channelServer_;
    std::unique_ptr<StationLock> stationLock_;  // held for the whole run: the station's one writer
};

}  // namespace kestal
