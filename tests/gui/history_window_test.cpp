// The period dialog, the graph window and the unit dialog's graph and export requests, handled on a
// plain dialog bound as the unit dialog is, over a station whose unit (simulated on loopback) has a
// board with two days of readings.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <memory>
#include <optional>

#include "core/network/test_station.h"
#include "gui/gui_test_support.h"
#include "gui/screen_pixels.h"
#include "model/graph_reading.h"
#include "network/node_list.h"
#include "platform/codepage.h"
#include "support/recording_prompter.h"
#include "support/rrd_history.h"
#include "support/rrd_reading.h"
#include "support/unitsim_process.h"
#include "ui/date_choice.h"
#include "ui/graph_frame.h"
#include "ui/history_commands.h"
#include "ui/unit_dialog_requests.h"
#include "ui/wx_text.h"

namespace kestal::testing {

// Answers the period dialog with a span (seconds since 1970), as if the operator had typed it, then
// with `answer`: wxID_OK presses "Подтвердить", and an operator whose period the dialog refuses gives
// up (wxID_CANCEL).
class AnswerPeriod : public wxExpectModalBase<DateChoice, AnswerPeriod> {
public:
    AnswerPeriod(int answer, int64_t start, int64_t end, std::string* title = nullptr)
        : answer_(answer), start_(start), end_(end), title_(title) {}

protected:
    int OnInvoked(DateChoice* dialog) const override {
        if (title_) *title_ = FromWx(dialog->GetTitle());
        dialog->SetSpan(wxDateTime(static_cast<time_t>(start_)), wxDateTime(static_cast<time_t>(end_)));
        if (answer_ != wxID_OK) return answer_;
        wxWindow* confirm = dialog->FindWindow(wxID_OK);
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(confirm);
        confirm->ProcessWindowEvent(click);
        return dialog->GetReturnCode() == wxID_OK ? wxID_OK : wxID_CANCEL;
    }

private:
    int answer_;
    int64_t start_, end_;
    std::string* title_;
};

// Answers a file dialog with a path. GTK's chooser takes a path set on a dialog that is not shown only
// once its folder has been read, so the events are run (a bounded time) until the dialog gives it back.
class AnswerFile : public wxExpectModalBase<wxFileDialog, AnswerFile> {
public:
    explicit AnswerFile(const std::filesystem::path& path, int answer = wxID_OK) : path_(path), answer_(answer) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override {
        if (answer_ != wxID_OK) return answer_;
        dialog->SetPath(ToWx(path_.string()));
        const wxString wanted = ToWx(path_.string());
        for (int i = 0; i < 200 && dialog->GetPath() != wanted; ++i) {
            wxYield();
            wxMilliSleep(10);
        }
        EXPECT_EQ(FromWx(dialog->GetPath()), path_.string());
        return answer_;
    }

private:
    std::filesystem::path path_;
    int answer_;
};

}  // namespace kestal::testing

namespace kestal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::AnswerFile;
using testing::AnswerPeriod;
using testing::ExpectMessageBox;
using testing::SeenMessageBox;

wxButton* FindButton(wxWindow* parent, const std::string& label) {
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child); button && FromWx(button->GetLabel()) == label)
            return button;
    }
    return nullptr;
}

void Press(wxButton* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

wxDateTime Local(int day, int hour, int minute, int second = 0) {
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), wxDateTime::Mar, 2026,
                      static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
                      static_cast<wxDateTime::wxDateTime_t>(second));
}

int64_t Ticks(const wxDateTime& t) { return static_cast<int64_t>(t.GetTicks()); }

TEST(DateChoiceTest, DefaultsFollowTheClock) {
    struct Case { wxDateTime now; wxDateTime start; };
    const Case cases[] = {
        {Local(15, 10, 30), Local(14, 10, 30)},
        {Local(1, 10, 30), Local(1, 0, 0)},  // never back into the previous month
    };
    for (const Case& c : cases) {
        DateChoice dialog(nullptr, "Построить график", [&] { return c.now; });
        EXPECT_EQ(FromWx(dialog.GetTitle()), "Построить график");
        EXPECT_EQ(dialog.GetStart(), Ticks(c.start)) << FromWx(c.now.Format());
        EXPECT_EQ(dialog.GetEnd(), Ticks(c.now)) << FromWx(c.now.Format());
    }
}

TEST(DateChoiceTest, QuickButtonsSetTheSpanAndConfirm) {
    struct Case { const char* button; wxDateTime now; wxDateTime start; };
    const Case cases[] = {
        {"За последний час", Local(15, 10, 30), Local(15, 9, 30)},
        {"За последний час", Local(15, 0, 20), Local(15, 0, 0)},
        {"За последний день", Local(15, 9, 0), Local(14, 9, 0)},
        {"За последний день", Local(1, 9, 0), Local(1, 0, 0)},
        {"С начала месяца", Local(15, 9, 0), Local(1, 0, 0)},
        {"С начала месяца", Local(1, 0, 0, 30), Local(1, 0, 0)},
    };
    for (const Case& c : cases) {
        DateChoice dialog(nullptr, "Экспортировать данные", [&] { return c.now; });
        dialog.SetSpan(Local(2, 3, 4), Local(5, 6, 7));
        wxButton* button = FindButton(&dialog, c.button);
        ASSERT_NE(button, nullptr) << c.button;
        Press(button);
        EXPECT_EQ(dialog.GetReturnCode(), wxID_OK) << c.button;
        EXPECT_EQ(dialog.GetStart(), Ticks(c.start)) << c.button << " " << FromWx(c.now.Format());
        EXPECT_EQ(dialog.GetEnd(), Ticks(c.now)) << c.button << " " << FromWx(c.now.Format());
    }
}

// The history of the node list that `nodes` gives at each use, read on the test's thread.
HistorySource NodeListHistory(std::function<NodeList&()> nodes) {
    HistorySource source;
    source.graph = [nodes](int id, const BoardKey& board, const GraphOptions& options, int64_t start, int64_t end) {
        return nodes().Graph(id, board, options, start, end);
    };
    source.graphInMemory = [nodes](int id, const BoardKey& board, const GraphOptions& options, int64_t start,
                                   int64_t end) { return nodes().GraphInMemory(id, board, options, start, end); };
    source.values = [nodes](int id, const BoardKey& board, const std::vector<int>& params, int64_t start,
                            int64_t end) { return nodes().Values(id, board, params, start, end); };
    source.boardType = [nodes](int id, const BoardKey& board) -> const board_type::BoardType* {
        for (const HistoryBoard& stored : nodes().HistoryBoards(id))
            if (stored.key == board) return stored.type;
        return nullptr;
    };
    source.exportTo = [nodes](int id, const BoardKey& board, int64_t start, int64_t end,
                              const std::filesystem::path& file) { return nodes().Export(id, board, start, end, file); };
    source.hasUnit = [nodes](int id, const std::string& name) {
        const NodeParam* node = nodes().FindNode(id);
        return node && node->name == name;
    };
    return source;
}

// Every top-level GraphFrame.
std::vector<GraphFrame*> GraphFrames() {
    std::vector<GraphFrame*> frames;
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* frame = dynamic_cast<GraphFrame*>(window); frame && !frame->IsBeingDeleted()) frames.push_back(frame);
    }
    return frames;
}

void CloseGraphFrames() {
    for (GraphFrame* frame : GraphFrames()) frame->Destroy();
    wxYield();
}

constexpr const char* kUnit = "Узел А";

// A node list over one unit with a power board in slot 2: two days of readings, the first parameter
// 20 and then 40, the others 5; a plain dialog bound as the unit dialog is, with the clock pinned to
// the last step.
class HistoryRequests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.ready()) << sim_.error();
        station_.Write("data.ini", Utf8ToCp1251(testing::CrLf({"[GroupNode]", "Север", "1",
                                                               testing::LoopbackAddress(0) + ":" +
                                                                   std::to_string(sim_.port()),
                                                               kUnit})));
        BuildList();
        list_->Discover();  // finds the board and makes its database
        const fs::path db = station_.rrd() / kUnit / "2.rrd";
        sources_ = testing::DataSources(db);
        ASSERT_GE(sources_.size(), 2u);
        list_.reset();
        fs::remove(db);
        now_ = std::time(nullptr) / testing::kStep * testing::kStep;
        ASSERT_TRUE(testing::WriteHistory(db, sources_, now_ - 2 * 86400, now_, [this](int64_t t, size_t ds) {
            return ds == 0 ? (t < now_ - 86400 ? 20.0 : 40.0) : 5.0;
        }));
        BuildList();
        dialog_ = new wxDialog(nullptr, wxID_ANY, "unit");
        commands_.emplace(NodeListHistory([this]() -> NodeList& { return *list_; }), [this] { return now_; });
        commands_->BindTo(*dialog_);
    }
    void TearDown() override {
        CloseGraphFrames();
        if (dialog_) dialog_->Destroy();
        wxYield();
    }
    void BuildList() { list_ = std::make_unique<NodeList>(station_.path(), prompter_, testing::FastSnmp()); }

    // Sends a request as the unit dialog does.
    void Request(wxEventType type, int param = 0, int slot = 2) {
        const NodeParam* node = list_->FindNode(1);
        ASSERT_NE(node, nullptr);
        NodeRequestData data(NodeRequest{*node, BoardKey{slot}});
        wxCommandEvent event(type);
        event.SetClientObject(&data);
        event.SetInt(param);
        dialog_->GetEventHandler()->ProcessEvent(event);
        event.SetClientObject(nullptr);
    }

    testing::UnitSimProcess sim_{"[unit " + testing::LoopbackAddress(0) + "]\nboard 2 = PSU-48\n"};
    testing::TestStation station_;
    testing::RecordingPrompter prompter_;
    std::unique_ptr<NodeList> list_;
    std::vector<std::string> sources_;
    int64_t now_ = 0;
    wxDialog* dialog_ = nullptr;
    std::optional<HistoryCommands> commands_;
};

TEST_F(HistoryRequests, PeriodChecksComeInTheirOrder) {
    const std::string future = "Некорректно введено время: нельзя построить график позднее текущего времени!";
    struct Case { int64_t start; int64_t end; std::string message; };
    const Case cases[] = {
        {now_ - 3600, now_ + 1, future},
        {now_ + 10, now_ + 1, future},  // the first check wins
        {now_ - 60, now_ - 3600, "Некорректно введено время: конечное время меньше начального!"},
        {now_ - 60, now_ - 60, "Некорректно введено время: конечное время равно начальному!"},
        {now_ - 3600, now_, ""},  // ending exactly now is accepted
    };
    for (wxEventType type : {EVT_NODE_GRAPH, EVT_NODE_EXPORT}) {
        for (const Case& c : cases) {
            SeenMessageBox seen;
            std::string title;
            if (c.message.empty()) {
                const fs::path csv = station_.path() / "ok.csv";
                if (type == EVT_NODE_GRAPH) {
                    wxTEST_DIALOG(Request(type), AnswerPeriod(wxID_OK, c.start, c.end, &title));
                } else {
                    wxTEST_DIALOG(Request(type), AnswerPeriod(wxID_OK, c.start, c.end, &title),
                                  AnswerFile(csv),
                                  ExpectMessageBox(wxID_OK, seen));
                    EXPECT_EQ(seen.message, "Данные успешно экспортированы!");
                    EXPECT_EQ(seen.caption, "Message");
                    EXPECT_TRUE(fs::exists(csv));
                }
            } else {
                wxTEST_DIALOG(Request(type), AnswerPeriod(wxID_OK, c.start, c.end, &title),
                              ExpectMessageBox(wxID_OK, seen));
                EXPECT_EQ(seen.message, c.message);
                EXPECT_EQ(seen.caption, "Внимание");
            }
            EXPECT_EQ(title, type == EVT_NODE_GRAPH ? "Построить график" : "Экспортировать данные");
            EXPECT_EQ(GraphFrames().size(), type == EVT_NODE_GRAPH && c.message.empty() ? 1u : 0u) << c.message;
            CloseGraphFrames();
        }
    }
    // Cancelled: no message, no window, no file.
    wxTEST_DIALOG(Request(EVT_NODE_GRAPH), AnswerPeriod(wxID_CANCEL, now_ - 3600, now_));
    wxTEST_DIALOG(Request(EVT_NODE_EXPORT), AnswerPeriod(wxID_OK, now_ - 3600, now_),
                  AnswerFile({}, wxID_CANCEL));
    EXPECT_TRUE(GraphFrames().empty());
    EXPECT_TRUE(prompter_.records.empty());
}

TEST_F(HistoryRequests, GraphWindowShowsItsOwnPictureAndSavesIt) {
    wxTEST_DIALOG(Request(EVT_NODE_GRAPH, 0), AnswerPeriod(wxID_OK, now_ - 2 * 86400, now_));
    ASSERT_EQ(GraphFrames().size(), 1u);
    GraphFrame* first = GraphFrames()[0];
    const std::string period = LocalTimeText(now_ - 2 * 86400, "%d.%m.%Y %H:%M") + " — " +
                               LocalTimeText(now_, "%d.%m.%Y %H:%M");
    EXPECT_EQ(FromWx(first->GetTitle()), "Узел А, слот 2 (Блок питания): Входное напряжение, В; " + period);
    EXPECT_TRUE(first->HasPicture());
    EXPECT_EQ(first->PngPath(), station_.rrd() / "1.png");
    EXPECT_EQ(first->DefaultSaveName(),
              "Узел А_слот2_" + sources_[0] + "_" + LocalTimeText(now_ - 2 * 86400, "%Y-%m-%d_%H-%M"));
    ASSERT_NE(first->GetMenuBar(), nullptr);
    EXPECT_EQ(FromWx(first->GetMenuBar()->GetMenuLabel(0)), "&Файл");
    const std::string firstPicture = testing::ReadFileBytes(station_.rrd() / "1.png");

    // A second graph (another parameter) overwrites the station's picture file; the first window keeps
    // and saves its own.
    wxTEST_DIALOG(Request(EVT_NODE_GRAPH, 1), AnswerPeriod(wxID_OK, now_ - 2 * 86400, now_));
    ASSERT_EQ(GraphFrames().size(), 2u);
    EXPECT_NE(testing::ReadFileBytes(station_.rrd() / "1.png"), firstPicture);
    const fs::path saved = station_.path() / "копия.png";
    testing::WriteFileBytes(saved, "an older file of that name");
    wxCommandEvent save(wxEVT_MENU, wxID_FILE);
    wxTEST_DIALOG(first->ProcessWindowEvent(save), AnswerFile(saved));
    EXPECT_EQ(testing::ReadFileBytes(saved), firstPicture);

    // A target that cannot be written (a folder of that name): told, named with its reason, and no
    // file left behind.
    const fs::path blocked = station_.path() / "g.png";
    fs::create_directory(blocked);
    SeenMessageBox seen;
    wxTEST_DIALOG(first->ProcessWindowEvent(save), AnswerFile(blocked),
                  ExpectMessageBox(wxID_OK, seen));
    EXPECT_EQ(seen.caption, "Внимание");
    EXPECT_NE(seen.message.find(blocked.string()), std::string::npos) << seen.message;
    EXPECT_NE(seen.message.find("Is a directory"), std::string::npos) << seen.message;
    EXPECT_TRUE(fs::is_empty(blocked));
    for (const auto& entry : fs::directory_iterator(station_.path()))
        EXPECT_EQ(entry.path().filename().string().find(".g.png"), std::string::npos) << entry.path();
    // Cancelling the save dialog changes nothing.
    wxTEST_DIALOG(first->ProcessWindowEvent(save), AnswerFile({}, wxID_CANCEL));
    EXPECT_EQ(testing::ReadFileBytes(saved), firstPicture);
}

TEST_F(HistoryRequests, SpanButtonsDrawAgainInTheSameWindow) {
    wxTEST_DIALOG(Request(EVT_NODE_GRAPH, 0), AnswerPeriod(wxID_OK, now_ - 3600, now_));
    ASSERT_EQ(GraphFrames().size(), 1u);
    GraphFrame* frame = GraphFrames()[0];
    const std::string hour = testing::ReadFileBytes(frame->PngPath());
    for (const char* label : {"Час", "Сутки", "Неделя", "Месяц", "Год"}) {
        wxButton* button = FindButton(frame, label);
        ASSERT_NE(button, nullptr) << label;
        Press(button);
        EXPECT_TRUE(frame->HasPicture()) << label;
    }
    EXPECT_EQ(GraphFrames().size(), 1u);
    // The year's picture is another than the hour's.
    const fs::path saved = station_.path() / "year.png";
    EXPECT_EQ(frame->SaveTo(saved), "");
    EXPECT_NE(testing::ReadFileBytes(saved), hour);
    EXPECT_EQ(testing::ReadFileBytes(saved), testing::ReadFileBytes(frame->PngPath()));

    // A drawing that fails empties the window: no picture of another period stays on show.
    fs::remove(station_.rrd() / kUnit / "2.rrd");
    Press(FindButton(frame, "Сутки"));
    EXPECT_FALSE(frame->HasPicture());
    ASSERT_EQ(prompter_.records.size(), 1u);
    EXPECT_EQ(prompter_.records[0].caption, "Message");
}

// The picture a graph window holds (what it would save), decoded.
wxImage HeldPicture(const GraphFrame& frame, const fs::path& scratch) {
    if (!frame.SaveTo(scratch).empty()) return {};
    const std::string bytes = testing::ReadFileBytes(scratch);
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    return wxImage(stream, wxBITMAP_TYPE_PNG);
}

// A span button drew the new picture, but the window showed an empty panel until it was resized.
TEST_F(HistoryRequests, ASpanButtonShowsTheNewPictureAtOnce) {
    wxTEST_DIALOG(Request(EVT_NODE_GRAPH, 0), AnswerPeriod(wxID_OK, now_ - 3600, now_));
    ASSERT_EQ(GraphFrames().size(), 1u);
    GraphFrame* frame = GraphFrames()[0];
    wxWindow* panel = wxWindow::FindWindowByName("panel", frame);
    ASSERT_NE(panel, nullptr);
    const fs::path scratch = station_.path() / "held.png";
    const wxImage hour = HeldPicture(*frame, scratch);
    ASSERT_TRUE(hour.IsOk());
    // As the window opens under a window manager: a panel a pixel wider and a pixel lower than the
    // picture, with the pointer over it, so that the toolkit's overlay scroll bars are on show.
    const wxSize tight = hour.GetSize() + wxSize(1, -1);
    frame->SetClientSize(frame->GetClientSize() + tight - panel->GetSize());
    ASSERT_TRUE(testing::RunMainLoopUntil([&] { return panel->GetSize() == tight; }, 5s));
    wxUIActionSimulator().MouseMove(panel->GetScreenRect().GetPosition() + wxPoint(100, 100));
    // A few differing pixels allow for the edges; pictures of different periods differ in far more.
    const int tolerance = hour.GetWidth() * hour.GetHeight() / 100;
    auto showing = [&](const wxImage& picture) {
        return testing::RunMainLoopUntil(
            [&] { return testing::DifferingPixels(testing::ClientAreaOnScreen(*panel), picture) <= tolerance; }, 5s);
    };
    ASSERT_TRUE(showing(hour));

    Press(FindButton(frame, "Год"));
    const wxImage year = HeldPicture(*frame, scratch);
    ASSERT_TRUE(year.IsOk());
    ASSERT_GT(testing::DifferingPixels(year, hour), tolerance);
    EXPECT_TRUE(showing(year));
}

// The unit dialog is modal: before, the toolkit's grab of the dialog took every click meant for a graph
// window opened from it, and the window's span buttons and menu did nothing until the dialog closed.
TEST_F(HistoryRequests, AGraphWindowTakesClicksWhileTheUnitDialogIsModal) {
    const fs::path scratch = station_.path() / "held.png";
    GraphFrame* frame = nullptr;
    wxImage hour, shown;
    int step = 0;
    wxTimer steps;
    steps.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Each step runs inside the dialog's modal loop, as the operator's clicks would.
        if (step == 0) {
            wxTEST_DIALOG(Request(EVT_NODE_GRAPH, 0), AnswerPeriod(wxID_OK, now_ - 3600, now_));
            frame = GraphFrames().empty() ? nullptr : GraphFrames()[0];
            if (!frame) {
                dialog_->EndModal(wxID_CANCEL);
                return;
            }
            hour = HeldPicture(*frame, scratch);
            ++step;
        } else if (step < 10) {
            ++step;  // the window comes up and settles
        } else if (step == 10) {
            wxButton* year = FindButton(frame, "Год");
            wxUIActionSimulator pointer;
            pointer.MouseMove(year->GetScreenRect().GetPosition() + wxPoint(5, 5));
            pointer.MouseClick();
            ++step;
        } else {
            shown = HeldPicture(*frame, scratch);
            if ((shown.IsOk() && hour.IsOk() && testing::DifferingPixels(shown, hour) > 0) || ++step > 200)
                dialog_->EndModal(wxID_OK);
        }
    });
    steps.Start(20);
    dialog_->ShowModal();
    steps.Stop();

    ASSERT_NE(frame, nullptr) << "no graph window opened";
    ASSERT_TRUE(hour.IsOk());
    ASSERT_TRUE(shown.IsOk());
    EXPECT_GT(testing::DifferingPixels(shown, hour), 0) << "the click on \"Год\" drew nothing while the dialog was open";
}

// The screen position of column `column` of the picture a graph window shows, halfway down its plot.
wxPoint OnScreen(const GraphFrame& frame, int column) {
    const auto* canvas =
        dynamic_cast<wxScrolledWindow*>(wxWindow::FindWindowByName("panel", const_cast<GraphFrame*>(&frame)));
    const GraphPicture& picture = frame.Picture();
    const wxPoint at(column, picture.graphTop + picture.graphHeight / 2);
    return canvas->ClientToScreen(canvas->CalcScrolledPosition(at));
}

// Opens the graph of the first parameter over the last two days and waits until it is on the screen,
// the pointer over it.
GraphFrame* OpenTwoDays(const std::function<void()>& request) {
    request();
    if (GraphFrames().size() != 1) return nullptr;
    GraphFrame* frame = GraphFrames()[0];
    testing::RunMainLoopUntil([&] { return frame->IsShownOnScreen(); }, 5s);
    wxUIActionSimulator().MouseMove(OnScreen(*frame, frame->Picture().graphLeft + 10));
    testing::RunMainLoopUntil([] { return false; }, 200ms);
    return frame;
}

void Drag(const wxPoint& from, const wxPoint& to) {
    wxUIActionSimulator pointer;
    pointer.MouseMove(from);
    wxYield();
    pointer.MouseDown();
    wxYield();
    for (int i = 1; i <= 4; ++i) {
        pointer.MouseMove(from + (to - from) * i / 4);
        wxYield();
    }
    pointer.MouseUp();
    wxYield();
}

TEST_F(HistoryRequests, DraggingAcrossTheGraphDrawsTheSpanDragged) {
    GraphFrame* frame = OpenTwoDays([&] {
        wxTEST_DIALOG(Request(EVT_NODE_GRAPH, 0), AnswerPeriod(wxID_OK, now_ - 2 * 86400, now_));
    });
    ASSERT_NE(frame, nullptr);
    const GraphPicture whole = frame->Picture();
    ASSERT_EQ(whole.graphStart, now_ - 2 * 86400);
    ASSERT_EQ(whole.graphWidth, 700);
    const std::string stationPicture = testing::ReadFileBytes(station_.rrd() / "1.png");
    // From a quarter to three quarters of the plot, right to left: the middle day.
    Drag(OnScreen(*frame, whole.graphLeft + 525), OnScreen(*frame, whole.graphLeft + 175));
    ASSERT_TRUE(testing::RunMainLoopUntil([&] { return frame->Span().end != now_; }, 5s));
    EXPECT_NEAR(static_cast<double>(frame->Span().start), static_cast<double>(now_ - 3 * 86400 / 2), testing::kStep);
    EXPECT_NEAR(static_cast<double>(frame->Span().end), static_cast<double>(now_ - 86400 / 2), testing::kStep);
    // The picture is of that span, and so are the titles.
    EXPECT_EQ(frame->Picture().graphStart, frame->Span().start);
    EXPECT_EQ(frame->Picture().graphEnd, frame->Span().end);
    EXPECT_NE(FromWx(frame->GetTitle()).find(LocalTimeText(frame->Span().start, "%d.%m.%Y %H:%M")), std::string::npos);
    // Exploring draws in memory: the station's picture file is the graph asked for.
    EXPECT_EQ(testing::ReadFileBytes(station_.rrd() / "1.png"), stationPicture);
    // A click is no drag.
    const TimeSpan dragged = frame->Span();
    Drag(OnScreen(*frame, whole.graphLeft + 300), OnScreen(*frame, whole.graphLeft + 301));
    EXPECT_EQ(frame->Span(), dragged);
    // "Назад" returns to the two days.
    wxButton* back = FindButton(frame, "Назад");
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->IsEnabled());
    Press(back);
    EXPECT_EQ(frame->Span(), (TimeSpan{now_ - 2 * 86400, now_}));
    EXPECT_FALSE(back->IsEnabled());
}

TEST_F(HistoryRequests, KeysMoveAndZoomTheSpanButNeverPastThePresent) {
    GraphFrame* frame = OpenTwoDays([&] {
        wxTEST_DIALOG(Request(EVT_NODE_GRAPH, 0), AnswerPeriod(wxID_OK, now_ - 2 * 86400, now_));
    });
    ASSERT_NE(frame, nullptr);
    wxWindow::FindWindowByName("panel", frame)->SetFocus();
    const TimeSpan twoDays{now_ - 2 * 86400, now_};
    struct Step { int key; TimeSpan span; };
    const Step steps[] = {
        {WXK_RIGHT, twoDays},                                       // at the present already: held
        {WXK_LEFT, {now_ - 3 * 86400, now_ - 86400}},              // back by half
        {WXK_NUMPAD_ADD, {now_ - 5 * 86400 / 2, now_ - 3 * 86400 / 2}},  // in around the middle
        {WXK_NUMPAD_SUBTRACT, {now_ - 3 * 86400, now_ - 86400}},   // out again
        {'-', {now_ - 4 * 86400, now_}},                            // out: held to the present
        {WXK_BACK, {now_ - 3 * 86400, now_ - 86400}},
        {WXK_BACK, {now_ - 5 * 86400 / 2, now_ - 3 * 86400 / 2}},
    };
    wxUIActionSimulator keys;
    for (const Step& step : steps) {
        keys.Char(step.key);
        testing::RunMainLoopUntil([&] { return frame->Span() == step.span; }, 3s);
        EXPECT_EQ(frame->Span().start, step.span.start) << step.key;
        EXPECT_EQ(frame->Span().end, step.span.end) << step.key;
        EXPECT_TRUE(frame->HasPicture()) << step.key;
    }
    EXPECT_TRUE(prompter_.records.empty()) << (prompter_.records.empty() ? "" : prompter_.records[0].text);
}

TEST_F(HistoryRequests, TheValueUnderThePointerIsReadWithItsLimits) {
    ASSERT_FALSE(list_->SetBound(1, 2, 0, 10, 30).count);  // the first parameter: 20, then 40
    GraphFrame* frame = OpenTwoDays([&] {
        wxTEST_DIALOG(Request(EVT_NODE_GRAPH, 0), AnswerPeriod(wxID_OK, now_ - 2 * 86400, now_));
    });
    ASSERT_NE(frame, nullptr);
    const GraphPicture& picture = frame->Picture();
    struct Case { int column; const char* value; };
    const Case cases[] = {
        {picture.graphLeft + 175, "Входное напряжение, В: 20, в норме"},          // the first day
        {picture.graphLeft + 525, "Входное напряжение, В: 40, вышло за пределы"},  // the second
    };
    for (const Case& c : cases) {
        wxUIActionSimulator().MouseMove(OnScreen(*frame, c.column));
        ASSERT_TRUE(testing::RunMainLoopUntil(
            [&] { return frame->ReadingText().find(c.value) != std::string::npos; }, 3s))
            << frame->ReadingText();
        // The step's time, within an hour (a step of the archive) of the time under the pointer.
        const int64_t under = picture.graphStart + (c.column - picture.graphLeft) * 2 * 86400 / 700;
        bool near = false;
        for (int64_t t = under - 3600; t <= under + 3600; t += 60)
            near = near || frame->ReadingText().rfind(LocalTimeText(t, "%d.%m.%Y %H:%M"), 0) == 0;
        EXPECT_TRUE(near) << frame->ReadingText();
    }
    // Off the plot: nothing read.
    wxUIActionSimulator().MouseMove(OnScreen(*frame, 2));
    EXPECT_TRUE(testing::RunMainLoopUntil([&] { return frame->ReadingText() == "Наведите указатель на график."; }, 3s))
        << frame->ReadingText();
}

TEST_F(HistoryRequests, ComparisonAndMoreParametersAreDrawnAndSavedAsSvg) {
    wxTEST_DIALOG(Request(EVT_NODE_GRAPH, 0), AnswerPeriod(wxID_OK, now_ - 86400, now_));
    ASSERT_EQ(GraphFrames().size(), 1u);
    GraphFrame* frame = GraphFrames()[0];
    const fs::path scratch = station_.path() / "held.png";
    const wxImage alone = HeldPicture(*frame, scratch);

    auto* compare = dynamic_cast<wxCheckBox*>(
        testing::WindowsOf<wxCheckBox>(frame).empty() ? nullptr : testing::WindowsOf<wxCheckBox>(frame)[0]);
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(FromWx(compare->GetLabel()), "Сравнить с прошлым периодом");
    compare->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX, compare->GetId());
    tick.SetEventObject(compare);
    tick.SetInt(1);
    compare->ProcessWindowEvent(tick);
    EXPECT_TRUE(frame->Options().compare);
    const wxImage compared = HeldPicture(*frame, scratch);
    EXPECT_GT(testing::DifferingPixels(compared, alone), 100);

    // A second parameter ticked in the list: both drawn, both named in the title.
    std::vector<wxCheckListBox*> lists = testing::WindowsOf<wxCheckListBox>(frame);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_GE(lists[0]->GetCount(), 2u);
    lists[0]->Check(1);
    wxCommandEvent check(wxEVT_CHECKLISTBOX, lists[0]->GetId());
    check.SetEventObject(lists[0]);
    check.SetInt(1);
    lists[0]->ProcessWindowEvent(check);
    EXPECT_EQ(frame->Options().params, (std::vector<int>{0, 1}));
    EXPECT_NE(FromWx(frame->GetTitle()).find("Входное напряжение, В; Выходное напряжение, В"), std::string::npos)
        << FromWx(frame->GetTitle());
    // Each line has its legend: the picture grew taller, and so did the window, to show all of it.
    const wxImage both = HeldPicture(*frame, scratch);
    ASSERT_GT(both.GetHeight(), alone.GetHeight());
    wxWindow* canvas = wxWindow::FindWindowByName("panel", frame);
    EXPECT_TRUE(testing::RunMainLoopUntil([&] { return canvas->GetClientSize().y >= both.GetHeight(); }, 5s))
        << canvas->GetClientSize().y << " rows for a picture of " << both.GetHeight();
    // The limits are those of the parameter chosen for them.
    std::vector<wxChoice*> choices = testing::WindowsOf<wxChoice>(frame);
    ASSERT_EQ(choices.size(), 1u);
    ASSERT_TRUE(choices[0]->IsShown());
    choices[0]->SetSelection(1);
    wxCommandEvent choose(wxEVT_CHOICE, choices[0]->GetId());
    choose.SetEventObject(choices[0]);
    choose.SetInt(1);
    choices[0]->ProcessWindowEvent(choose);
    EXPECT_EQ(frame->Options().params, (std::vector<int>{1, 0}));

    // Saved as SVG: the picture shown, as an XML document; as PNG: the bytes shown.
    const fs::path svg = station_.path() / "график.SVG";
    ASSERT_EQ(frame->SaveTo(svg), "");
    EXPECT_EQ(testing::ReadFileBytes(svg).rfind("<?xml", 0), 0u);
    std::string why;
    EXPECT_TRUE(testing::ParsesAsXml(svg, &why)) << why;
    const fs::path png = station_.path() / "график.png";
    ASSERT_EQ(frame->SaveTo(png), "");
    EXPECT_EQ(testing::ReadFileBytes(png).rfind("\x89PNG", 0), 0u);
    // The button saves as the menu does; the file chooser proposes the unit, slot, parameter and start.
    wxButton* save = FindButton(frame, "Сохранить как…");
    ASSERT_NE(save, nullptr);
    const fs::path chosen = station_.path() / "кнопкой.svg";
    std::string proposed;
    wxTEST_DIALOG(Press(save), testing::OnDialog<wxFileDialog>([&](wxFileDialog& dialog) {
                      proposed = FromWx(dialog.GetFilename());
                  }, wxID_CANCEL));
    EXPECT_EQ(proposed, frame->DefaultSaveName());
    EXPECT_EQ(proposed.rfind("Узел А_слот2_" + sources_[1] + "_", 0), 0u) << proposed;
    wxTEST_DIALOG(Press(save), AnswerFile(chosen));
    EXPECT_TRUE(testing::ParsesAsXml(chosen, &why)) << why;
    EXPECT_TRUE(prompter_.records.empty());
}

TEST_F(HistoryRequests, AGraphEndingNowFollowsThePollsOfItsBoard) {
    wxTEST_DIALOG(Request(EVT_NODE_GRAPH, 0), AnswerPeriod(wxID_OK, now_ - 86400, now_));
    wxTEST_DIALOG(Request(EVT_NODE_GRAPH, 0), AnswerPeriod(wxID_OK, now_ - 2 * 86400, now_ - 86400));
    ASSERT_EQ(GraphFrames().size(), 2u);
    GraphFrame* following = GraphFrames()[0]->Span().end == now_ ? GraphFrames()[0] : GraphFrames()[1];
    GraphFrame* past = following == GraphFrames()[0] ? GraphFrames()[1] : GraphFrames()[0];
    const int64_t before = now_;
    now_ += testing::kStep;
    // A poll of another board, or of another unit, leaves both as they are.
    TellGraphsOfPoll({{1, {5}}, {2, {2}}});
    EXPECT_EQ(following->Span().end, before);
    // A poll that stored the board: the graph ending now moves on, one as long; the other stays.
    TellGraphsOfPoll({{1, {2}}});
    EXPECT_EQ(following->Span(), (TimeSpan{now_ - 86400, now_}));
    EXPECT_EQ(following->Picture().graphEnd, now_);
    EXPECT_FALSE(FindButton(following, "Назад")->IsEnabled());
    EXPECT_EQ(past->Span(), (TimeSpan{before - 2 * 86400, before - 86400}));
}

// A desktop that turns dark: the graph window draws its picture dark as well.
TEST_F(HistoryRequests, TheGraphFollowsTheDesktopIntoTheDark) {
    wxTEST_DIALOG(Request(EVT_NODE_GRAPH, 0), AnswerPeriod(wxID_OK, now_ - 86400, now_));
    ASSERT_EQ(GraphFrames().size(), 1u);
    GraphFrame* frame = GraphFrames()[0];
    ASSERT_EQ(frame->Options().theme, GraphTheme::kLight);
    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, "gtk-theme-name", "Adwaita", nullptr);
    const bool dark = testing::RunMainLoopUntil([&] { return frame->Options().theme == GraphTheme::kDark; }, 5s);
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, "gtk-theme-name", "Adwaita", nullptr);
    ASSERT_TRUE(dark);
    // The picture's corner is RRDtool's background: dark.
    const wxImage picture = HeldPicture(*frame, station_.path() / "held.png");
    ASSERT_TRUE(picture.IsOk());
    EXPECT_LT(picture.GetRed(2, 2) + picture.GetGreen(2, 2) + picture.GetBlue(2, 2), 3 * 80);
    EXPECT_TRUE(testing::RunMainLoopUntil([&] { return frame->Options().theme == GraphTheme::kLight; }, 5s));
}

TEST_F(HistoryRequests, FailedExportIsToldAndLeavesNoFile) {
    const fs::path blocked = station_.path() / "out.csv";
    fs::create_directory(blocked);
    SeenMessageBox seen;
    wxTEST_DIALOG(Request(EVT_NODE_EXPORT), AnswerPeriod(wxID_OK, now_ - 3600, now_),
                  AnswerFile(blocked), ExpectMessageBox(wxID_OK, seen));
    EXPECT_EQ(seen.caption, "Message");
    EXPECT_EQ(seen.message.rfind("При экспорте данных произошла ошибка!", 0), 0u) << seen.message;
    EXPECT_NE(seen.message.find(blocked.string()), std::string::npos) << seen.message;

    // RRDtool cannot read the database: its error is told by the store, then the failure.
    fs::remove(station_.rrd() / kUnit / "2.rrd");
    const fs::path csv = station_.path() / "later.csv";
    wxTEST_DIALOG(Request(EVT_NODE_EXPORT), AnswerPeriod(wxID_OK, now_ - 3600, now_),
                  AnswerFile(csv), ExpectMessageBox(wxID_OK, seen));
    EXPECT_EQ(seen.message, "При экспорте данных произошла ошибка!");
    EXPECT_FALSE(fs::exists(csv));
    ASSERT_EQ(prompter_.records.size(), 1u);
    EXPECT_NE(prompter_.records[0].text.find("2.rrd"), std::string::npos);
}

TEST(GraphFrameTest, MissingPictureGivesAnEmptyWindowWithItsMenu) {
    auto* frame = new GraphFrame("/nonexistent/1.png");
    EXPECT_FALSE(frame->HasPicture());
    EXPECT_NE(frame->GetMenuBar(), nullptr);
    EXPECT_EQ(FindButton(frame, "Час"), nullptr);  // nothing to draw again with
    EXPECT_NE(frame->SaveTo("/tmp/never-written.png"), "");
    EXPECT_FALSE(fs::exists("/tmp/never-written.png"));
    frame->Destroy();
    wxYield();
}

}  // namespace
}  // namespace kestal
