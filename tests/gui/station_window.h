#pragma once
// The main window over a station of its own: a temporary station folder with the shipped data, a node
// list file, and units simulated by unitsim on this test's loopback addresses. Its queries read
// the window's state back: the tree as text lines, the status line, the buttons.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "network/node_list.h"
#include "support/unitsim_process.h"
#include "ui/main_frame.h"

namespace kestal::testing {

class StationWindowTest : public ::testing::Test {
protected:
    StationWindowTest();
    void TearDown() override;

    // Starts unitsim with `config` (units answer the community "public", which the station uses).
    void StartUnits(const std::string& config);
    // "127.A.B.C:port" of the index-th unit.
    std::string Address(int index) const;
    // The node list file from lines (written in Windows-1251 with CR LF).
    void WriteNodeList(const std::vector<std::string>& lines);
    std::string DataFile(const std::string& name) const;

    // Builds the main window over the station (or another station folder) and shows it (800 x 600), as
    // the program does, then runs the event loop until the window has built its node list and the
    // units are discovered.
    void OpenWindow(const std::filesystem::path& otherStation = {});
    // The same, returning as soon as the window is shown: the node list is built once the event loop runs.
    void ShowWindow(const std::filesystem::path& otherStation = {});
    void CloseWindow();
    // Runs the event loop until the station core has done all the work handed to it.
    void WaitForCore();
    // Runs `work` on the station core's node list, after the work handed to it before, and waits for it.
    void OnCore(std::function<void(NodeList&)> work);
    // One poll by the station core, its report handed to the test rather than to the window.
    PollReport PollOnCore();
    // The station as the window sees it once the core has done the work handed to it.
    const StationView& List();

    // The tree, one line per row shown (also under closed rows) in display order: two blanks of indent
    // per level, then the three columns joined by " | ".
    std::vector<std::string> TreeLines() const;
    // The tree row reached by its texts (group, unit, slot); an invalid item (and a failure) when none.
    wxDataViewItem Row(const std::vector<std::string>& path) const;
    std::string StatusText(int field) const;
    wxButton* ButtonLabelled(const std::string& label) const;
    // Clicks the button (chooses the menu item) as the operator would; returns when its handler has
    // returned and the station core has done the work handed to it.
    void Click(wxButton* button);
    void ClickMenu(int id);
    // Activates the tree row reached by its texts (group, unit, slot) as a double click or Enter does.
    void Activate(const std::vector<std::string>& path);

    TempFolder station;
    std::unique_ptr<UnitSimProcess> sim;
    wxWeakRef<MainFrame> frame;
};

// A start time column as the tree shows it ("%Y-%m-%d %H:%M:%S", local time) in seconds since 1970;
// -1 when the text is not such a time.
long long ParseStartTime(const std::string& text);

}  // namespace kestal::testing
