// Window benchmark: the station's main window, built as the program builds it, over unitsim units of
// four boards each, in one group. Needs a display (run it under Xvfb). Kinds of case, one line each:
//
//   start-up, on a station that has polled before: the time from creating the window until it is first
//   drawn (its status line painted), until its tree shows every unit's known boards (the node list
//   built from the files), and until its tree is complete (units asked, start times shown); also the
//   event loop's longest wait meanwhile: a timer ticks every 10 ms, and the largest gap between two
//   ticks (less the 10 ms) is what the operator would see as a frozen window.
//   filter, on the same window once complete: a fragment of a unit's name typed into the filter box
//   above the tree; the time from the end of the typing pause (the box's timer) until the tree has
//   been drawn filtered, with how many units it shows; then the box emptied again, the same way.
//   poll: "Получить параметры" pressed on a loaded window with the unit dialog of the first unit open;
//   the poll's wall time, and the longest wait of the event loop while it runs. A second into the poll
//   the second unit's tree row is activated, as a double click does: the time until its unit dialog is
//   on the screen is given too. The first poll creates the databases, the second finds them there.
//
//   journal: the alarm journal's window opened on a journal of E events: the time until it is drawn,
//   and until its last row is drawn after a jump to the end.
//
//   bench_window [--startup N]... [--filter TEXT]... [--poll N]... [--silent P] [--journal E]...
// Defaults: start-up of 1000 units, filtered by "unit 12" (111 units of 10000) and "unit 9999"; polls
// of 1000 and 10000 units; 10 % silent; a journal of a million events. --startup 0, --poll 0 or
// --journal 0 leaves that kind out.
#include <unistd.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dataview.h>
#include <gtk/gtk.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/init.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <boost/log/core.hpp>

#include "catalogue/board_type.h"
#include "platform/station_folder.h"
#include "platform/process_memory.h"
#include "journal_fill.h"
#include "network/node_list.h"
#include "network/station_view.h"
#include "sim_network.h"
#include "snmp/snmp_library.h"
#include "support/recording_prompter.h"
#include "support/temp_folder.h"
#include "support/unitsim_process.h"
#include "ui/change_node_dlg.h"
#include "ui/journal_frame.h"
#include "ui/main_frame.h"
#include "ui/window_call.h"
#include "ui/tree_filter_box.h"
#include "ui/tree_group_list.h"
#include "ui/wx_text.h"

namespace {

using namespace kestal;
using Clock = std::chrono::steady_clock;

constexpr int kProbeMilliseconds = 10;

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

std::string Address(int unit) {
    const int block = 64 + static_cast<int>(::getpid() % 60);
    return "127." + std::to_string(block) + "." + std::to_string(unit / 250) + "." + std::to_string(1 + unit % 250);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Runs the event loop until `done` holds or `limit` passes; false on the limit.
bool RunLoopUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    wxGUIEventLoop loop;
    bool met = false;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (wxEventLoopBase::GetActive() != &loop) return;
        met = done();
        if (met || Clock::now() > end) loop.ScheduleExit();
    });
    check.Start(kProbeMilliseconds);
    loop.Run();
    return met;
}

// The largest gap between two ticks of a 10 ms timer, from Reset on.
class LoopProbe {
public:
    LoopProbe() {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            const Clock::time_point now = Clock::now();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.Start(kProbeMilliseconds);
    }
    void Reset() {
        last_ = Clock::now();
        longest_ = {};
    }
    // Milliseconds the loop kept the tick waiting beyond its period.
    double LongestWaitMs() const {
        return std::max(0.0, std::chrono::duration<double, std::milli>(longest_).count() - kProbeMilliseconds);
    }

private:
    wxTimer timer_;
    Clock::time_point last_ = Clock::now();
    Clock::duration longest_{};
};

// A station folder of `units` unitsim units and the simulator serving them.
struct Network {
    Network(int units, int silent, const board_type::Catalogue& catalogue)
        : sim(bench::SimConfig(units, silent, bench::BenchTypes(catalogue), Address), 0, std::chrono::seconds(120)) {
        if (!sim.ready()) {
            std::printf("unitsim did not start: %s\n", sim.error().c_str());
            std::exit(1);
        }
        std::filesystem::create_directories(station / "data");
        std::filesystem::copy_file(std::filesystem::path(KESTAL_SOURCE_DIR) / "data/boards.json",
                                   station / "data/boards.json");
        std::string list = "[GroupNode]\r\nbench\r\n";
        for (int u = 0; u < units; ++u)
            list += std::to_string(u + 1) + "\r\n" + Address(u) + ":" + std::to_string(sim.port()) + "\r\nunit " +
                    std::to_string(u + 1) + "\r\n";
        WriteFile(station / "data/data.ini", list);
        WriteFile(station / "data/snmp.ini", std::string("community=") + bench::kCommunity + "\r\n");
    }
    testing::UnitSimProcess sim;
    testing::TempFolder station;
};

MainFrame* OpenFrame(const std::filesystem::path& station) {
    auto* frame = new MainFrame("Kestal", station);
    frame->SetSize(wxSize(800, 600));
    frame->Centre(wxBOTH);
    frame->Show(true);
    return frame;
}

void CloseFrame(MainFrame* frame) {
    frame->Destroy();
    wxTheApp->ProcessIdle();
}

// The first draw of the tree once armed: the toolkit draws it by its own code, so no paint event marks
// it.
struct TreeDraws {
    explicit TreeDraws(TreeGroupList* tree) : widget(tree->GtkGetTreeView()) {
        handler = g_signal_connect_after(widget, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
                                             auto* self = static_cast<TreeDraws*>(data);
                                             if (self->armed && self->first == Clock::time_point{})
                                                 self->first = Clock::now();
                                             return FALSE;
                                         }),
                                         this);
    }
    ~TreeDraws() { g_signal_handler_disconnect(widget, handler); }
    GtkWidget* widget;
    gulong handler = 0;
    bool armed = false;         // counting from now on
    Clock::time_point first{};  // the end of the first draw once armed
};

// Types `text` into the filter box (as one change) and returns the milliseconds from the end of the
// typing pause until the tree has been drawn filtered; `shown` is how many units it then shows.
double Filter(MainFrame* frame, const std::string& text, size_t& shown) {
    TreeFilterBox* box = frame->FilterBox();
    TreeGroupList* tree = frame->Tree();
    TreeDraws draws(tree);
    Clock::time_point pauseEnd{};
    // Bound after the box's own handler, so called before it.
    const auto atPauseEnd = [&](wxTimerEvent& event) {
        pauseEnd = Clock::now();
        draws.armed = true;
        event.Skip();
    };
    box->Bind(wxEVT_TIMER, atPauseEnd, box->Pause().GetId());
    box->SetValue(ToWx(text));
    const bool drawn = RunLoopUntil([&] { return draws.first != Clock::time_point{}; }, std::chrono::seconds(60));
    box->Unbind(wxEVT_TIMER, atPauseEnd, box->Pause().GetId());
    shown = tree->Model().ShownUnits();
    if (!drawn) return -1;
    return std::chrono::duration<double, std::milli>(draws.first - pauseEnd).count();
}

void StartUp(int units, int silent, const std::vector<std::string>& filters, const board_type::Catalogue& catalogue) {
    Network network(units, silent, catalogue);
    {
        // A station that has polled before: its files name every answering unit's boards.
        testing::RecordingPrompter prompter;
        NodeList(network.station.path(), prompter).Poll();
    }
    // On such a station the files have long been on the disk: the writing back of the forty thousand
    // just made would otherwise fall into the start-up measured.
    ::sync();
    LoopProbe probe;
    const Clock::time_point start = Clock::now();
    Clock::time_point drawn{}, known{}, complete{};
    MainFrame* frame = OpenFrame(network.station.path());
    // The tree shows the known boards as soon as the node list is built from the files, before the
    // units are asked; ticks come also while the units are asked.
    wxTimer knownWatch;
    knownWatch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (known == Clock::time_point{} && frame->Loaded()) known = Clock::now();
    });
    knownWatch.Start(5);
    // The status line is drawn by the toolkit's own code, so its paint event marks the window on screen.
    frame->GetStatusBar()->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        if (drawn == Clock::time_point{}) drawn = Clock::now();
        event.Skip();
    });
    // Complete: the units have been asked and the core has nothing left to do.
    wxTimer completeWatch;
    completeWatch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (complete == Clock::time_point{} && frame->Loaded() && !frame->Core().Busy()) complete = Clock::now();
    });
    completeWatch.Start(5);
    probe.Reset();
    if (!RunLoopUntil([&] { return complete != Clock::time_point{} && drawn != Clock::time_point{}; },
                      std::chrono::seconds(300))) {
        std::printf("%6d units %3d%% silent  start-up did not end within 300 s\n", units, silent);
        std::exit(1);
    }
    knownWatch.Stop();
    completeWatch.Stop();
    std::printf("%6d units %3d%% silent  start-up  window drawn %6.3f s  known boards shown %6.2f s  "
                "tree complete %6.2f s  longest loop wait %6.1f ms\n",
                units, silent, Seconds(start, drawn), Seconds(start, known), Seconds(start, complete),
                probe.LongestWaitMs());
    for (const std::string& text : filters) {
        RunLoopUntil([] { return false; }, std::chrono::seconds(1));  // the loop settles
        size_t shown = 0;
        probe.Reset();
        const double filterMs = Filter(frame, text, shown);
        const double waitMs = probe.LongestWaitMs();
        size_t all = 0;
        RunLoopUntil([] { return false; }, std::chrono::seconds(1));
        probe.Reset();
        const double clearMs = Filter(frame, "", all);
        std::printf("%6d units %3d%% silent  filter \"%s\": %zu units shown, drawn %6.1f ms after the pause "
                    "(longest loop wait %6.1f ms); emptied: %zu units, drawn %6.1f ms (longest loop wait %6.1f ms)\n",
                    units, silent, text.c_str(), shown, filterMs, waitMs, all, clearMs, probe.LongestWaitMs());
    }
    // The operator opens the group of all the units, and closes it again.
    {
        RunLoopUntil([] { return false; }, std::chrono::seconds(1));
        TreeGroupList* tree = frame->Tree();
        const wxDataViewItem group = tree->Children().front();
        TreeDraws draws(tree);
        probe.Reset();
        const Clock::time_point opening = Clock::now();
        draws.armed = true;
        tree->Expand(group);
        const Clock::time_point opened = Clock::now();
        RunLoopUntil([&] { return draws.first != Clock::time_point{}; }, std::chrono::seconds(60));
        std::printf("%6d units %3d%% silent  the group of %zu units opened in %6.1f ms, drawn after %6.1f ms "
                    "(longest loop wait %6.1f ms)\n",
                    units, silent, tree->Children(group).size(),
                    std::chrono::duration<double, std::milli>(opened - opening).count(),
                    std::chrono::duration<double, std::milli>(draws.first - opening).count(), probe.LongestWaitMs());
        tree->Collapse(group);
    }
    CloseFrame(frame);
}

wxButton* PollButton(MainFrame* frame) {
    for (wxWindow* child : frame->GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child); button && FromWx(button->GetLabel()) == "Получить параметры")
            return button;
    std::printf("no poll button\n");
    std::exit(1);
}

// Activates the tree row of the second unit as a double click does, and returns the milliseconds until
// its unit dialog is on the screen; the dialog is closed again at once.
double OpenSecondUnitDialog(MainFrame* frame) {
    TreeGroupList* tree = frame->Tree();
    const wxDataViewItem row = tree->Children(tree->Children().front()).at(1);
    const Clock::time_point start = Clock::now();
    double openedMs = -1;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<ChangeNodeDlg*>(window);
            if (!dialog || !dialog->IsModal() || !dialog->IsShownOnScreen()) continue;
            openedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            dialog->EndModal(wxID_OK);
            look.Stop();
        }
    });
    look.Start(2);
    wxDataViewEvent activated(wxEVT_DATAVIEW_ITEM_ACTIVATED, tree, row);
    tree->GetEventHandler()->ProcessEvent(activated);
    return openedMs;
}

void Poll(int units, int silent, const board_type::Catalogue& catalogue) {
    Network network(units, silent, catalogue);
    MainFrame* frame = OpenFrame(network.station.path());
    if (!RunLoopUntil([&] { return frame->Loaded() && !frame->Core().Busy(); }, std::chrono::seconds(600))) {
        std::printf("%6d units %3d%% silent  the node list was not built within 600 s\n", units, silent);
        std::exit(1);
    }
    wxButton* button = PollButton(frame);
    // The first unit's dialog stays open through the polls, as an operator leaves it.
    const NodeParam first = *frame->View().FindNode(frame->View().Groups().front().nodes.begin()->first);
    auto* dialog = new ChangeNodeDlg(frame, first.name, first, frame->Core());
    dialog->Show();
    LoopProbe probe;
    for (int round = 1; round <= 2; ++round) {
        RunLoopUntil([] { return true; }, std::chrono::seconds(1));  // the loop settles between polls
        probe.Reset();
        const Clock::time_point start = Clock::now();
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        RunLoopUntil([&] { return Seconds(start, Clock::now()) >= 1 || !frame->Core().Polling(); }, std::chrono::seconds(5));
        const double openedMs = frame->Core().Polling() ? OpenSecondUnitDialog(frame) : -1;
        RunLoopUntil([&] { return !frame->Core().Busy(); }, std::chrono::seconds(600));
        const double wall = Seconds(start, Clock::now());
        std::printf("%6d units %3d%% silent  poll %d    wall %7.2f s  longest loop wait %6.1f ms  "
                    "unit dialog opened during the poll in %6.1f ms\n",
                    units, silent, round, wall, probe.LongestWaitMs(), openedMs);
    }
    dialog->Destroy();
    CloseFrame(frame);
}

// The journal window on a journal of `events` events: the time from creating it until its first rows
// are drawn, and until its last row is drawn after a jump to the end (as the End key does). The window
// asks the station core, which reads the journal on a thread of its own.
void JournalWindow(int events) {
    testing::TempFolder station;
    std::filesystem::create_directories(station / "data");
    std::filesystem::copy_file(std::string(KESTAL_SOURCE_DIR) + "/data/boards.json", station / "data" / "boards.json");
    // Recent enough that opening the station keeps them all.
    bench::FillJournal(station / "data" / "journal.sqlite", events,
                       static_cast<int64_t>(std::time(nullptr)) - int64_t{events} * 30);
    testing::RecordingPrompter prompter;
    StationCore core(station.path(), prompter, [](std::function<void()> call) { CallOnWindowThread(std::move(call)); });
    const auto dispatchUntil = [](const std::function<bool()>& done) {
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
        while (!done() && Clock::now() < limit) wxTheApp->GetMainLoop()->Dispatch();
    };
    core.Open({}, {});
    dispatchUntil([&] { return core.View()->Loaded() && !core.Busy(); });
    const Clock::time_point start = Clock::now();
    auto* window = new JournalFrame(nullptr, core, {}, {});
    window->Show();
    bool painted = false;
    wxListCtrl* list = nullptr;
    for (wxWindow* child : window->GetChildren())
        if (auto* found = dynamic_cast<wxListCtrl*>(child)) list = found;
    list->Bind(wxEVT_PAINT, [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    });
    // Drawn: painted once the rows are there.
    const auto drawnWith = [&](const std::function<bool()>& there) {
        dispatchUntil(there);
        painted = false;
        dispatchUntil([&] { return painted; });
    };
    drawnWith([&] { return window->RowCount() == static_cast<size_t>(events) && window->EventAt(0).has_value(); });
    const Clock::time_point shown = Clock::now();
    const size_t last = window->RowCount() - 1;
    list->EnsureVisible(static_cast<long>(last));
    list->Refresh();
    drawnWith([&] { return window->EventAt(last).has_value(); });
    const Clock::time_point atEnd = Clock::now();
    std::printf("journal window, %d events: drawn %.3f s, its last row drawn %.3f s\n", events,
                Seconds(start, shown), Seconds(start, atEnd));
    window->Destroy();
    wxTheApp->ProcessIdle();
}

struct Options {
    std::vector<int> startUp, poll;
    std::vector<std::string> filters;
    std::vector<int> journal;
    int silent = 10;
};

class BenchApp : public wxApp {
public:
    BenchApp(Options options, board_type::Catalogue catalogue)
        : options_(std::move(options)), catalogue_(std::move(catalogue)) {}

    bool OnInit() override {
        SetExitOnFrameDelete(false);
        CallAfter([this] {
            for (int units : options_.startUp)
                if (units > 0) StartUp(units, options_.silent, options_.filters, catalogue_);
            for (int units : options_.poll)
                if (units > 0) Poll(units, options_.silent, catalogue_);
            for (int events : options_.journal)
                if (events > 0) JournalWindow(events);
            ExitMainLoop();
        });
        return true;
    }

private:
    Options options_;
    board_type::Catalogue catalogue_;
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    kestal::KeepFreedMemory();  // as the station and kestal-cli do
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (arg == "--filter") options.filters.push_back(argv[i + 1]);
        else if (arg == "--startup" && value >= 0 && value <= 64000) options.startUp.push_back(value);
        else if (arg == "--poll" && value >= 0 && value <= 64000) options.poll.push_back(value);
        else if (arg == "--silent" && value >= 0 && value <= 99) options.silent = value;
        else if (arg == "--journal" && value >= 0 && value <= 10'000'000) options.journal.push_back(value);
        else {
            std::fprintf(stderr, "usage: bench_window [--startup N]... [--filter TEXT]... [--poll N]... [--silent P] [--journal E]...\n");
            return 2;
        }
    }
    if (argc % 2 == 0) return 2;
    if (options.startUp.empty()) options.startUp = {1000};
    if (options.filters.empty()) options.filters = {"unit 12", "unit 9999"};
    if (options.poll.empty()) options.poll = {1000, 10000};
    if (options.journal.empty()) options.journal = {1000000};
    board_type::CatalogueFile catalogue =
        board_type::ReadBoardsFile(std::string(KESTAL_SOURCE_DIR) + "/data/boards.json");
    if (!catalogue.error.empty() || bench::BenchTypes(catalogue.types).empty()) {
        std::fprintf(stderr, "bench_window: no usable data/boards.json: %s\n", catalogue.error.c_str());
        return 1;
    }
    boost::log::core::get()->set_logging_enabled(false);  // the station logs to a file; measure the window
    StartSnmpLibrary();

    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    wxApp::SetInstance(new BenchApp(std::move(options), std::move(catalogue.types)));
    const int status = wxEntry(toolkitArgc, toolkitArgv);
    StopSnmpLibrary();
    return status;
}
