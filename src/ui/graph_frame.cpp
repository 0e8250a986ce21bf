/*
 * Shows one graph picture in a window, either loaded from a PNG file or drawn on demand by a
 * GraphSource for the chosen parameters and time span. Without a source the window can only show
 * and save its picture. With one, a change of period, parameters, comparison or desktop colours
 * leads to Draw, which reads the current span and options, asks for the picture, then fetches the
 * values read out under the pointer. Picture, values, shown options and missing reason are set
 * together there, so reading and saving refer to what is on screen.
 */
#include "ui/graph_frame.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datetime.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statbox.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/output_file.h"
#include "platform/prompter.h"
#include "ui/graph_canvas.h"
#include "ui/graph_param_picker.h"
#include "ui/message_box.h"
#include "ui/wx_text.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSaveFailedText = "Не удалось сохранить график в файл ";
constexpr const char* kNoPictureReason = "графика нет: ";
constexpr const char* kNotDrawnReason = "график не построен";
constexpr const char* kHint =
    "Выделите мышью отрезок, чтобы приблизить его; ← → сдвигают, + − меняют масштаб, Backspace — назад";
constexpr const char* kNoData = "Нет данных";
constexpr const char* kNoPointer = "Наведите указатель на график.";
constexpr int kSpacing = 3;

// The extension is compared in lower case, so "load.SVG" counts as SVG; a name without an
// extension does not.
bool IsSvgName(const fs::path& path) {
    return wxString::FromUTF8(path.extension().string()).Lower() == ".svg";
}

GraphTheme DesktopTheme() {
    return wxSystemSettings::GetAppearance().IsDark() ? GraphTheme::kDark : GraphTheme::kLight;
}

}  // namespace

// Leaves source_ empty, which is how OnPointer, DefaultSaveName and SaveTo recognise a window that
// shows a file. The side column and the span row are not built here, so nothing on this path may
// call Draw, which uses their controls.
GraphFrame::GraphFrame(const fs::path& pngPath)
    : wxFrame(nullptr, wxID_ANY, L"График", wxDefaultPosition, wxSize(800, 640), wxDEFAULT_FRAME_STYLE, "frame") {
    BuildWindow(false);
    LoadPicture(pngPath);
}

GraphFrame::GraphFrame(GraphSubject subject, int param, TimeSpan span, GraphSource source, Clock clock)
    : wxFrame(nullptr, wxID_ANY, L"График", wxDefaultPosition, wxSize(800, 640), wxDEFAULT_FRAME_STYLE, "frame"),
      subject_(std::move(subject)), source_(std::move(source)), clock_(std::move(clock)), spans_(span) {
    // Must precede BuildWindow: BuildSideColumn takes the parameter ticked first from
    // params.at(0), which throws on an empty list.
    shownOptions_.params = {param};
    BuildWindow(true);
    Bind(wxEVT_CHAR_HOOK, &GraphFrame::OnKey, this);
    // The desktop turned dark or light: the picture follows.
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        event.Skip();
        // Deferred until the event has been dealt with, so that DesktopTheme asks for the
        // appearance after the toolkit has handled the change.
        CallAfter([this] { Draw(); });
    });
    // FitToPicture takes its size from the bitmap that this draw leaves in shown_, so the order
    // matters.
    Draw(Target::kStationPicture);
    FitToPicture();
    canvas_->SetFocus();
}

void GraphFrame::BuildWindow(bool explorable) {
    // The PNG handler is global to the program and ShowPicture cannot decode without it; the check
    // keeps a second window from registering another one.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(explorable ? BuildSpanRow() : new wxBoxSizer(wxHORIZONTAL), wxSizerFlags().Expand());
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    canvas_ = new GraphCanvas(
        this, [this](int from, int to) { OnDragged(from, to); },
        [this](std::optional<int> column) { OnPointer(column); });
    canvas_->SetInitialSize(wxSize(800, 640));
    middle->Add(canvas_, wxSizerFlags(1).Expand());
    if (explorable) middle->Add(BuildSideColumn(), wxSizerFlags().Expand().Border(wxALL, kSpacing));
    outer->Add(middle, wxSizerFlags(1).Expand());
    SetSizer(outer);
    if (explorable) {
        CreateStatusBar(1);
        SetStatusText(ToWx(kHint));
    }

    auto* file = new wxMenu;
    file->Append(wxID_FILE, L"&Сохранить как");
    auto* bar = new wxMenuBar;
    bar->Append(file, L"&Файл");
    SetMenuBar(bar);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnSave(); }, wxID_FILE);
}

wxSizer* GraphFrame::BuildSideColumn() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    picker_ = new GraphParamPicker(this, subject_.paramLabels, shownOptions_.params.at(0), [this] { Draw(); });
    column->Add(picker_, wxSizerFlags(1).Expand());
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, L"Под указателем");
    readingLabel_ = new wxStaticText(box->GetStaticBox(), wxID_ANY, ToWx(kNoPointer));
    // Room for the time and two lines a parameter, so that the list above does not shrink and grow
    // as the pointer moves.
    const int lines = 1 + 2 * static_cast<int>(subject_.paramLabels.size());
    readingLabel_->SetMinSize(wxSize(-1, lines * readingLabel_->GetCharHeight()));
    box->Add(readingLabel_, wxSizerFlags(1).Expand().Border(wxALL, kSpacing));
    column->Add(box, wxSizerFlags().Expand().Border(wxTOP, kSpacing));
    // Mirrors the label's text, so that OnPointer can tell that nothing has changed and leave the
    // label alone.
    reading_ = kNoPointer;
    return column;
}

wxSizer* GraphFrame::BuildSpanRow() {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    backButton_ = new wxButton(this, wxID_ANY, L"Назад");
    backButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Back(); });
    row->Add(backButton_, wxSizerFlags().Border(wxALL, kSpacing));
    row->AddSpacer(12);
    // The hour is a fixed 3600 seconds, while the others step by the calendar: a day back keeps
    // the same time of day across a clock change, and a month back from 31 March lands on the last
    // day of February.
    const struct {
        const wchar_t* label;
        std::function<wxDateTime(const wxDateTime&)> start;
    } buttons[] = {
        {L"Час", [](const wxDateTime& now) { return now - wxTimeSpan::Hour(); }},
        {L"Сутки", [](const wxDateTime& now) { return now - wxDateSpan::Day(); }},
        {L"Неделя", [](const wxDateTime& now) { return now - wxDateSpan::Week(); }},
        {L"Месяц", [](const wxDateTime& now) { return now - wxDateSpan::Month(); }},
        {L"Год", [](const wxDateTime& now) { return now - wxDateSpan::Year(); }},
    };
    for (const auto& b : buttons) {
        auto* button = new wxButton(this, wxID_ANY, b.label);
        // The start function is copied into the handler because the array it comes from is gone
        // once this method returns.
        button->Bind(wxEVT_BUTTON, [this, start = b.start](wxCommandEvent&) {
            // The clock is read once per click, so both ends of the span are measured from the
            // same moment.
            const int64_t now = clock_();
            GoTo({static_cast<int64_t>(start(wxDateTime(static_cast<time_t>(now))).GetTicks()), now},
                 Target::kStationPicture);
        });
        row->Add(button, wxSizerFlags().Border(wxALL, kSpacing));
    }
    row->AddSpacer(12);
    compare_ = new wxCheckBox(this, wxID_ANY, L"Сравнить с прошлым периодом");
    compare_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Draw(); });
    row->Add(compare_, wxSizerFlags().Centre().Border(wxALL, kSpacing));
    row->AddStretchSpacer();
    // The menu's item as a button: the toolkit takes no menu command of a window while a dialog is
    // modal, and the unit dialog that asks for a graph stays open.
    auto* save = new wxButton(this, wxID_ANY, L"Сохранить как…");
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); });
    row->Add(save, wxSizerFlags().Border(wxALL, kSpacing));
    return row;
}

// Showing ---------------------------------------------------------------------------------------------

void GraphFrame::ShowNothing(const std::string& reason) {
    // Emptying the bytes is what makes SaveTo answer with missingReason_ instead of writing a
    // file.
    picture_.png.clear();
    shown_ = wxBitmap();
    values_ = {};
    missingReason_ = reason;
    canvas_->ShowPicture(shown_, picture_);
}

// The members change only after the bytes have decoded. On false the previous picture is still in
// place, so both callers go on to ShowNothing.
bool GraphFrame::ShowPicture(const GraphPicture& picture) {
    wxMemoryInputStream stream(picture.png.data(), picture.png.size());
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    if (!image.IsOk()) return false;
    picture_ = picture;
    shown_ = wxBitmap(image);
    missingReason_.clear();
    canvas_->ShowPicture(shown_, picture_);
    return true;
}

void GraphFrame::LoadPicture(const fs::path& path) {
    pngPath_ = path;
    std::ifstream in(path, std::ios::binary);
    GraphPicture picture;
    picture.path = path;
    picture.png.assign(std::istreambuf_iterator<char>(in), {});
    // Reading through the buffer iterators leaves the stream's state alone, so this test catches a
    // file that could not be opened; an empty or damaged one is caught by the decoding in
    // ShowPicture.
    if (!in || !ShowPicture(picture)) ShowNothing(kNoPictureReason + path.string());
}

void GraphFrame::FitToPicture() {
    if (!shown_.IsOk()) return;
    // The whole picture in sight where the screen allows it.
    const wxRect screen = wxDisplay(this).GetClientArea();
    // The large minimum exists just for Fit, which sizes the frame around it; the smaller one set
    // afterwards lets the operator shrink the window again and scroll.
    canvas_->SetMinSize(shown_.GetSize() + wxSize(2, 2));
    Fit();
    canvas_->SetMinSize(wxSize(200, 150));
    // A -1 keeps that dimension: a frame 1500 by 900 on a 1280 by 1024 screen becomes 1280 wide
    // and stays 900 high.
    SetSize(GetSize().GetWidth() > screen.width ? screen.width : -1,
            GetSize().GetHeight() > screen.height ? screen.height : -1);
}

void GraphFrame::GrowToPicture() {
    const wxSize missing = shown_.GetSize() + wxSize(2, 2) - canvas_->GetClientSize();
    // During construction the window is not shown yet and FitToPicture does the sizing, so the
    // first draw leaves here.
    if (!IsShown() || (missing.x <= 0 && missing.y <= 0)) return;
    const wxRect screen = wxDisplay(this).GetClientArea();
    wxRect rect = GetRect();
    rect.width = std::min(rect.width + std::max(missing.x, 0), screen.width);
    rect.height = std::min(rect.height + std::max(missing.y, 0), screen.height);
    // Moves the window back only as far as needed: grown to 1000 wide at x = 1000 on a screen
    // spanning 0 to 1919, it goes to 1919 + 1 - 1000 = 920. The width must be limited to the
    // screen first, or the upper bound could fall below the lower one, which std::clamp does not
    // allow.
    rect.x = std::clamp(rect.x, screen.x, screen.GetRight() + 1 - rect.width);
    rect.y = std::clamp(rect.y, screen.y, screen.GetBottom() + 1 - rect.height);
    SetSize(rect);
}

GraphOptions GraphFrame::CurrentOptions() const {
    GraphOptions options;
    options.params = picker_->Params();
    const TimeSpan& span = spans_.Current();
    options.title = GraphTitle(subject_, options.params, span.start, span.end);
    options.limitLines = true;
    options.compare = compare_->IsChecked();
    options.tag = false;
    options.theme = DesktopTheme();
    return options;
}

// Every redraw ends up here. The span and the options are copied first, so the title, the picture
// and the values all describe the same request. The target decides whether the picture comes from
// source_.draw, whose path is kept in pngPath_, or from drawInMemory, which leaves pngPath_ as it
// was.
void GraphFrame::Draw(Target target) {
    const TimeSpan span = spans_.Current();
    const GraphOptions options = CurrentOptions();
    SetTitle(ToWx(options.title));
    const GraphPicture picture = target == Target::kStationPicture ? source_.draw(options, span.start, span.end)
                                                                  : source_.drawInMemory(options, span.start, span.end);
    if (target == Target::kStationPicture) pngPath_ = picture.path;
    shownOptions_ = options;
    // Decided at drawing time, because by the next poll the end of the span already lies in the
    // past; AfterPoll relies on it.
    following_ = EndsNow(span, clock_());
    // A picture of another period would mislead: after a failure the window shows nothing.
    const wxSize before = shown_.IsOk() ? shown_.GetSize() : wxSize();
    if (picture.drawn && ShowPicture(picture)) {
        // More lines in the legend make a taller picture: the window grows to show it.
        if (shown_.GetWidth() > before.GetWidth() || shown_.GetHeight() > before.GetHeight()) GrowToPicture();
        // Read out in the board's order, as the legend lists them.
        std::vector<int> params = options.params;
        std::sort(params.begin(), params.end());
        values_ = source_.values(params, span.start, span.end);
    } else {
        ShowNothing(kNotDrawnReason);
    }
    backButton_->Enable(spans_.CanGoBack());
    // The line and the reading belonged to the previous picture, whose columns stood for other
    // times.
    OnPointer(std::nullopt);
}

// Moving over time ------------------------------------------------------------------------------------

void GraphFrame::GoTo(const TimeSpan& span, Target target) {
    spans_.GoTo(HeldToPresent(span, clock_()));
    Draw(target);
}

void GraphFrame::Back() {
    // With nothing to go back to, the picture is left as it is.
    if (spans_.Back()) Draw();
}

void GraphFrame::Zoom(bool in) {
    // No span from Zoomed means no further zooming that way, and nothing is redrawn.
    if (const std::optional<TimeSpan> zoomed = Zoomed(spans_.Current(), in, clock_())) GoTo(*zoomed);
}

void GraphFrame::Pan(int halves) { GoTo(Panned(spans_.Current(), halves, clock_())); }

void GraphFrame::OnDragged(int fromColumn, int toColumn) {
    if (!HasPicture()) return;
    GoTo(SpanBetweenPixels(picture_, fromColumn, toColumn, clock_()));
}

// The frame gets the key before the focused control does, so a key it has no use for must be
// skipped or the control would never receive it.
void GraphFrame::OnKey(wxKeyEvent& event) {
    // The parameter list and the choice keep their own keys.
    const wxWindow* focus = FindFocus();
    if (focus && focus != canvas_ && picker_->IsDescendant(const_cast<wxWindow*>(focus))) {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode()) {
        case WXK_LEFT: Pan(-1); return;
        case WXK_RIGHT: Pan(1); return;
        case WXK_BACK: Back(); return;
        case WXK_NUMPAD_ADD: Zoom(true); return;
        case WXK_NUMPAD_SUBTRACT: Zoom(false); return;
        default: break;
    }
    const wxChar typed = event.GetUnicodeKey();
    // "=" zooms in too, as it shares a key with "+" on common layouts and spares the operator
    // Shift.
    if (typed == '+' || typed == '=') Zoom(true);
    else if (typed == '-') Zoom(false);
    else event.Skip();
}

// Redraws only if the last drawn span ended at the present, the board is a current one, and this
// poll stored readings for its slot. The span keeps its length and slides: one hour shown up to
// 10:00 becomes 09:05 to 10:05 when the poll comes at 10:05.
void GraphFrame::AfterPoll(const PolledSlots& stored) {
    if (!following_ || !subject_.board.Current()) return;
    const auto unit = stored.find(subject_.unitId);
    if (unit == stored.end() || unit->second.count(subject_.board.slot) == 0) return;
    const int64_t now = clock_();
    const int64_t length = spans_.Current().Length();
    spans_.Replace(HeldToPresent({now - length, now}, now));
    Draw();
}

// Reading under the mouse -----------------------------------------------------------------------------

void GraphFrame::OnPointer(std::optional<int> column) {
    // A window showing a file has neither the reading label nor the parameter list used below.
    if (!source_.draw) return;
    std::optional<int> mark;
    std::string text = kNoPointer;
    if (column && HasPicture()) {
        const int64_t time = TimeAtPixel(picture_, *column);
        if (const std::optional<StepReading> step = NearestStep(values_, time)) {
            // The line goes to the column of the step that was read, not to the pointer, so it
            // marks the moment the text gives. Without a step it stays under the pointer.
            mark = PixelAtTime(picture_, step->time);
            std::vector<std::string> labels;
            for (int p : values_.params) labels.push_back(subject_.paramLabels.at(static_cast<size_t>(p)));
            text = DescribeStep(*step, labels, values_.limits);
        } else {
            mark = column;
            text = std::string(kNoData) + ", " + LocalTimeText(time, "%d.%m.%Y %H:%M");
        }
        // A step's time may fall outside the plot's edges. With graphLeft 60 and graphWidth 600
        // the line is held to columns 60 to 660.
        mark = std::clamp(*mark, picture_.graphLeft, picture_.graphLeft + picture_.graphWidth);
    }
    canvas_->Mark(mark);
    // The pointer often moves within one step; the line is already placed, and the label need not
    // be wrapped and laid out again.
    if (text == reading_) return;
    reading_ = text;
    readingLabel_->SetLabel(ToWx(reading_));
    // Wrap puts line breaks into the label itself, which is why the comparison above uses reading_
    // and not the label's text. The floor of 100 pixels keeps the lines usable when the list is
    // very narrow.
    readingLabel_->Wrap(std::max(picker_->GetClientSize().GetWidth() - 2 * kSpacing, 100));
    readingLabel_->GetContainingSizer()->Layout();
}

// Saving ----------------------------------------------------------------------------------------------

std::string GraphFrame::DefaultSaveName() const {
    if (!source_.draw) return PngPath().has_extension() ? PngPath().stem().string() : PngPath().filename().string();
    return GraphFileName(subject_, shownOptions_.params.at(0), spans_.Current().start);
}

// Returns an empty string on success, else the reason, which OnSave puts into its box. A PNG is
// written from the bytes on screen.
std::string GraphFrame::SaveTo(const fs::path& target) const {
    if (picture_.png.empty()) return missingReason_;
    std::string bytes = picture_.png;
    if (IsSvgName(target)) {
        if (!source_.drawInMemory) return "SVG можно сохранить только из окна, которое само строит график";
        GraphOptions svg = shownOptions_;
        svg.format = GraphFormat::kSvg;
        // SVG has to be drawn anew. It uses the options and the time bounds of the picture shown,
        // not the present state of the controls, so the file covers the same period as the window.
        const GraphPicture drawn = source_.drawInMemory(svg, picture_.graphStart, picture_.graphEnd);
        if (!drawn.drawn) return kNotDrawnReason;
        bytes = drawn.png;
    }
    return WriteOutputFile(target, bytes);
}

void GraphFrame::OnSave() {
    const wxString filter = source_.drawInMemory ? L"PNG файлы (*.png)|*.png|SVG файлы (*.svg)|*.svg"
                                                 : L"PNG файлы (*.png)|*.png";
    wxFileDialog dialog(this, L"Выберите файл графика", wxEmptyString, ToWx(DefaultSaveName()), filter, wxFD_SAVE,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK) return;
    fs::path target = FromWx(dialog.GetPath());
    const std::string extension = wxString::FromUTF8(target.extension().string()).Lower().utf8_string();
    // The extension is appended, not replaced, so "load.v2" becomes "load.v2.png" and keeps its
    // dot. Filter indexes start at 0, which makes 1 the SVG entry.
    if (extension != ".png" && extension != ".svg") target += dialog.GetFilterIndex() == 1 ? ".svg" : ".png";
    const std::string problem = SaveTo(target);
    if (!problem.empty()) ShowNotice(kSaveFailedText + target.string() + ": " + problem, kCaptionWarning);
}

void TellGraphsOfPoll(const PolledSlots& stored) {
    for (wxWindow* window : wxTopLevelWindows) {
        // The list holds the program's other windows too, and a closed window can stay in it until
        // the toolkit deletes it; such a graph must not be redrawn.
        if (auto* graph = dynamic_cast<GraphFrame*>(window); graph && !graph->IsBeingDeleted())
            graph->AfterPoll(stored);
    }
}

}  // namespace kestal
