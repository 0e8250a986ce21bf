// Graph window benchmark: how quickly the graph window answers the operator who explores a month of one
// parameter (a year of readings, one every ten minutes) with its limit lines and the month before.
// Needs a display (Xvfb will do). Two lines, each timed over RUNS runs after one untimed:
//
//   redraw after a zoom: a drag across the middle half of the month's picture, from the button going
//   down to the new picture painted (drawn by RRDtool into the station's picture file, its values read,
//   decoded and painted); "Назад" (not timed) brings the month back for the next run;
//   reading under the mouse: a move of the pointer over the zoomed picture, from the move to the step
//   told beside the picture and its line painted.
//
//   bench_graph_window [RUNS]   (default 20)
#include <stdlib.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/init.h>
#include <wx/scrolwin.h>

#include <boost/log/core.hpp>

#include "history_bench.h"
#include "model/graph_naming.h"
#include "platform/prompter.h"
#include "store/db_store.h"
#include "ui/graph_frame.h"
#include "ui/wx_text.h"

namespace {

class SilentPrompter : public kestal::Prompter {
public:
    void Show(const std::string& text, const std::string&) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
};

template <class W>
W* FindChild(wxWindow* parent, const std::string& label) {
    for (wxWindow* child : parent->GetChildren())
        if (auto* found = dynamic_cast<W*>(child); found && kestal::FromWx(found->GetLabel()) == label) return found;
    return nullptr;
}

// Sends a mouse event at column `column` of the picture, halfway down its plot, as the toolkit would.
void Mouse(wxScrolledWindow& canvas, const kestal::GraphFrame& frame, wxEventType type, int column) {
    const kestal::GraphPicture& picture = frame.Picture();
    wxMouseEvent event(type);
    event.SetPosition(canvas.CalcScrolledPosition(wxPoint(column, picture.graphTop + picture.graphHeight / 2)));
    event.SetEventObject(&canvas);
    event.m_leftDown = type != wxEVT_LEFT_UP && type != wxEVT_MOTION;
    canvas.GetEventHandler()->ProcessEvent(event);
}

void Press(wxWindow& control, wxEventType type) {
    wxCommandEvent click(type, control.GetId());
    click.SetEventObject(&control);
    click.SetInt(1);
    control.ProcessWindowEvent(click);
}

// Runs the event loop until the canvas has been painted since `painted` was cleared; false after a second.
bool WaitForPaint(const bool& painted) {
    for (int i = 0; i < 1000 && !painted; ++i) {
        wxTheApp->Yield(true);
        if (!painted) wxMicroSleep(500);
    }
    return painted;
}

int Run(int runs) {
    char tmpl[] = "/tmp/kestal-bench-graph-window-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const fs::path folder = tmpl;
    const long end = std::time(nullptr) / kStep * kStep;
    const fs::path database = folder / "rrd" / "unit" / "3.rrd";
    fs::create_directories(database.parent_path());
    if (!WriteYear(database, end)) {
        std::fprintf(stderr, "cannot write %s: %s\n", database.c_str(), rrd_get_error());
        return 1;
    }
    const kestal::board_type::Catalogue catalogue = {BenchType()};
    SilentPrompter prompter;
    kestal::DbStore store({{{3, &catalogue[0]}}}, folder, {"unit"}, {1}, catalogue, prompter);
    kestal::UnitDb& unit = *store.Find(1);
    unit.SetBound(3, 0, 10, 90);
    const kestal::BoardKey board{3};

    kestal::GraphSource source;
    source.draw = [&](const kestal::GraphOptions& o, int64_t from, int64_t to) { return unit.Graph(from, to, board, o); };
    source.drawInMemory = [&](const kestal::GraphOptions& o, int64_t from, int64_t to) {
        return unit.GraphInMemory(from, to, board, o);
    };
    source.values = [&](const std::vector<int>& params, int64_t from, int64_t to) {
        return unit.Values(from, to, board, params);
    };
    auto* frame = new kestal::GraphFrame(kestal::MakeGraphSubject(1, "unit", board, catalogue[0]), 0,
                                         {end - kMonth, end}, source, [end] { return static_cast<int64_t>(end); });
    frame->Show();
    for (int i = 0; i < 50 && !frame->IsShownOnScreen(); ++i) {
        wxYield();
        wxMilliSleep(10);
    }
    auto* canvas = dynamic_cast<wxScrolledWindow*>(wxWindow::FindWindowByName("panel", frame));
    auto* compare = FindChild<wxCheckBox>(frame, "Сравнить с прошлым периодом");
    auto* back = FindChild<wxButton>(frame, "Назад");
    if (!canvas || !compare || !back || !frame->HasPicture()) {
        std::fprintf(stderr, "the graph window is not as expected\n");
        return 1;
    }
    compare->SetValue(true);
    Press(*compare, wxEVT_CHECKBOX);
    const int left = frame->Picture().graphLeft;
    bool painted = false;
    canvas->Bind(wxEVT_PAINT, [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();  // the canvas paints
    });

    std::printf("graph window, a month of one parameter with limit lines and the month before (%d runs):\n", runs);
    auto zoom = [&] {
        painted = false;
        Mouse(*canvas, *frame, wxEVT_LEFT_DOWN, left + 175);
        Mouse(*canvas, *frame, wxEVT_MOTION, left + 350);
        Mouse(*canvas, *frame, wxEVT_LEFT_UP, left + 525);
        return WaitForPaint(painted) && frame->Span().Length() < kMonth && frame->HasPicture();
    };
    std::vector<double> zooms;
    for (int i = 0; i <= runs; ++i) {
        Press(*back, wxEVT_BUTTON);  // the month again
        WaitForPaint(painted);
        const auto started = Clock::now();
        if (!zoom()) {
            std::fprintf(stderr, "the zoom failed\n");
            return 1;
        }
        // The first run warms up.
        if (i > 0) zooms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    std::sort(zooms.begin(), zooms.end());
    Report("redraw after a zoom (drag to picture painted)", zooms);
    int column = left;
    Report("reading under the mouse (move to line painted)", Time(runs, [&] {
               column = left + (column - left + 37) % frame->Picture().graphWidth;
               painted = false;
               Mouse(*canvas, *frame, wxEVT_MOTION, column);
               return WaitForPaint(painted) && frame->ReadingText().find("p0: ") != std::string::npos;
           }));
    std::string reading = frame->ReadingText();
    std::replace(reading.begin(), reading.end(), '\n', ' ');
    std::printf("  zoomed to %.1f days; under the pointer: %s\n", static_cast<double>(frame->Span().Length()) / 86400,
                reading.c_str());
    frame->Destroy();
    wxYield();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    boost::log::core::get()->set_logging_enabled(false);
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(toolkitArgc, toolkitArgv)) {
        std::fprintf(stderr, "bench_graph_window needs a display (xvfb-run)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    const int status = Run(runs);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
