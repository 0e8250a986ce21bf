#pragma once
// The test's own connection to the X server that the station's windows are shown on (the Xvfb of the
// test run). It sees every program's top-level windows in their stacking order, which is how a test
// tells that a window was brought to the front.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace kestal::testing {

class XScreen {
public:
    XScreen();
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool ok() const;

    // The stacking position (0 = bottom) of the topmost viewable top-level window of process `pid`;
    // -1 when it has none.
    int StackPositionOfProcess(pid_t pid);

    // How many viewable top-level windows process `pid` has.
    int WindowCountOfProcess(pid_t pid);

    // The titles (WM_NAME, UTF-8 or Latin-1 as set) of the viewable top-level windows of process `pid`.
    std::vector<std::string> WindowTitlesOfProcess(pid_t pid);

    // Asks the topmost viewable window of process `pid` to close, as a window manager's close button
    // does (WM_DELETE_WINDOW). False when the process has no such window.
    bool RequestClose(pid_t pid);

    // A plain window of the test's own covering the screen, mapped and raised above all others.
    void ShowCover();
    void RaiseCover();
    int StackPositionOfCover();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestal::testing
