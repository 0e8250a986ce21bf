/*
 * Drives a real main window inside the test's own process: station files are written first, then
 * the window is opened on them, and input is sent as wx events made by hand. Work given to the
 * window's core finishes while the main loop runs, so the helpers that start work or read the view
 * go through WaitForCore. A wait lasts at most 60 seconds; running out records a failure but does
 * not stop the test. The window may go away during a loop, hence the checks of frame for null.
 */
#include "gui/station_window.h"

#include <wx/dataview.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <ctime>

#include "gui/gui_test_support.h"
#include "platform/codepage.h"
#include "ui/tree_group_list.h"
#include "ui/wx_text.h"

namespace kestal::testing {

// The shipped data goes in first, so that the snmp.ini written here is the one that stays.
StationWindowTest::StationWindowTest() {
    ProvideShippedData(station.path());
    WriteFileBytes(station / "data" / "snmp.ini", "community=public\n");
}

void StationWindowTest::TearDown() { CloseWindow(); }

// A failed ASSERT leaves only this function, not the test that called it. Address() reads the port
// from sim, so it needs this call before it.
void StationWindowTest::StartUnits(const std::string& config) {
    sim = std::make_unique<UnitSimProcess>(config);
    ASSERT_TRUE(sim->ready()) << sim->error();
}

std::string StationWindowTest::Address(int index) const {
    return LoopbackAddress(index) + ":" + std::to_string(sim->port());
}

// Replaces the whole file; each line goes from UTF-8 to code page 1251 and ends in CR LF.
void StationWindowTest::WriteNodeList(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += Utf8ToCp1251(line) + "\r\n";
    WriteFileBytes(station / "data" / "data.ini", text);
}

std::string StationWindowTest::DataFile(const std::string& name) const {
    return ReadFileBytes(station / "data" / name);
}

// Returns without waiting for the node list, for tests that look at the window while it loads; an
// empty path means the fixture's own station.
void StationWindowTest::ShowWindow(const std::filesystem::path& otherStation) {
    frame = new MainFrame("Kestal", otherStation.empty() ? station.path() : otherStation);
    frame->SetSize(wxSize(800, 600));
    frame->Centre(wxBOTH);
    frame->Show(true);
}

void StationWindowTest::OpenWindow(const std::filesystem::path& otherStation) {
    ShowWindow(otherStation);
    // A window that closes while loading ends the wait too, instead of using up the minute.
    EXPECT_TRUE(RunMainLoopUntil([this] { return !frame || frame->Loaded(); }, std::chrono::seconds(60)))
        << "the node list was not built within a minute";
    WaitForCore();
}

void StationWindowTest::WaitForCore() {
    if (!frame || !frame->Core().Busy()) return;
    EXPECT_TRUE(RunMainLoopUntil([this] { return !frame || !frame->Core().Busy(); }, std::chrono::seconds(60)))
        << "the station's work did not end within a minute";
    // Handles events still pending once the core is idle, before the test looks at the window.
    wxYield();
}

void StationWindowTest::OnCore(std::function<void(NodeList&)> work) {
    frame->Core().Run("тест", std::move(work));
    WaitForCore();
}

PollReport StationWindowTest::PollOnCore() {
    WaitForCore();
    PollReport report;
    bool done = false;
    EXPECT_TRUE(frame->Core().Poll([&](PollReport polled) {
        report = std::move(polled);
        // Set after the report is stored, because this flag ends the wait below.
        done = true;
    }));
    EXPECT_TRUE(RunMainLoopUntil([&] { return done; }, std::chrono::seconds(60))) << "the poll did not end within a minute";
    return report;
}

const StationView& StationWindowTest::List() {
    WaitForCore();
    return frame->View();
}

// Destroy() on a top-level window only queues its deletion, so the loop gets a turn to carry it
// out. With no window left this does no harm, so a test may close it before TearDown does.
void StationWindowTest::CloseWindow() {
    if (frame) frame->Destroy();
    wxYield();
}

std::vector<std::string> StationWindowTest::TreeLines() const {
    std::vector<std::string> lines;
    TreeGroupList* tree = frame->Tree();
    auto describe = [&](auto& self, const wxDataViewItem& parent, int depth) -> void {
        for (const wxDataViewItem& row : tree->Children(parent)) {
            // A unit under a group has depth 1 and so gets two blanks, its boards four.
            lines.push_back(std::string(2 * depth, ' ') + tree->Text(row, 0) + " | " + tree->Text(row, 1) + " | " +
                            tree->Text(row, 2));
            self(self, row, depth + 1);
        }
    };
    describe(describe, wxDataViewItem(), 0);
    return lines;
}

std::string StationWindowTest::StatusText(int field) const {
    return FromWx(frame->GetStatusBar()->GetStatusText(field));
}

wxButton* StationWindowTest::ButtonLabelled(const std::string& label) const {
    // "Добавить блок" lies in a pane of the window's splitter, the poll buttons on the window itself.
    const auto find = [&label](auto& self, wxWindow* parent) -> wxButton* {
        for (wxWindow* child : parent->GetChildren()) {
            if (auto* button = dynamic_cast<wxButton*>(child); button && FromWx(button->GetLabel()) == label)
                return button;
            // Dialogs are children of the window as well; their buttons are not searched.
            if (child->IsTopLevel()) continue;
            if (wxButton* found = self(self, child)) return found;
        }
        return nullptr;
    };
    if (wxButton* button = find(find, frame.get())) return button;
    ADD_FAILURE() << "no button " << label;
    return nullptr;
}

void StationWindowTest::Click(wxButton* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    WaitForCore();
}

void StationWindowTest::ClickMenu(int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(frame.get());
    frame->GetEventHandler()->ProcessEvent(command);
    // The command's handler may have ended the window.
    if (frame) WaitForCore();
}

// Goes down one level per text, from the invisible root: {"Б", "unit 10"} looks for "Б" among the
// top rows, then for "unit 10" among its children. Of equal texts the first wins; an empty path
// gives the invalid item.
wxDataViewItem StationWindowTest::Row(const std::vector<std::string>& path) const {
    TreeGroupList* tree = frame->Tree();
    wxDataViewItem row;
    for (const std::string& text : path) {
        const std::vector<wxDataViewItem> children = tree->Children(row);
        const auto child = std::find_if(children.begin(), children.end(),
                                        [&](const wxDataViewItem& item) { return tree->Text(item, 0) == text; });
        if (child == children.end()) {
            ADD_FAILURE() << "no row " << text;
            return {};
        }
        row = *child;
    }
    return row;
}

// Unlike Click(), does not wait for the core afterwards.
void StationWindowTest::Activate(const std::vector<std::string>& path) {
    const wxDataViewItem row = Row(path);
    ASSERT_TRUE(row.IsOk());
    TreeGroupList* tree = frame->Tree();
    wxDataViewEvent activated(wxEVT_DATAVIEW_ITEM_ACTIVATED, tree, row);
    tree->GetEventHandler()->ProcessEvent(activated);
}

long long ParseStartTime(const std::string& text) {
    std::tm local{};
    const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &local);
    // strptime also takes numbers without leading zeros: "2024-1-5 3:04:05" parses to its end but
    // has 16 characters, not 19, and gives -1, as "N/A" does.
    if (!end || *end != '\0' || text.size() != 19) return -1;
    // Lets mktime find out whether summer time applies; the 0 from the initialisation would shift
    // summer times by the clock change.
    local.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&local));
}

}  // namespace kestal::testing
