#include "ui/graph_frame.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/prompter.h"
#include "ui/message_box.h"
#include "ui/wx_text.h"

namespace kestal {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSaveFailedText = "Не удалось сохранить график в файл ";
constexpr const char* kNoPictureReason = "графика нет: ";
constexpr const char* kNotDrawnReason = "график не построен";

}  // namespace

GraphFrame::GraphFrame(const fs::path& pngPath, Redraw redraw, Clock clock)
    : wxFrame(nullptr, wxID_ANY, L"График", wxDefaultPosition, wxSize(800, 640), wxDEFAULT_FRAME_STYLE, "frame"),
      pngPath_(pngPath), redraw_(std::move(redraw)), clock_(std::move(clock)) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    if (redraw_) {
        auto* spans = new wxBoxSizer(wxHORIZONTAL);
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
            button->Bind(wxEVT_BUTTON, [this, start = b.start](wxCommandEvent&) {
                const wxDateTime now = clock_();
                DrawSpan(start(now), now);
            });
            spans->Add(button, wxSizerFlags().Border(wxALL, 3));
        }
        outer->Add(spans);
    }
    panel_ = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxSize(800, 640), wxHSCROLL | wxVSCROLL,
                                  "panel");
    panel_->SetScrollRate(5, 5);
    panel_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintPanel(); });
    outer->Add(panel_, wxSizerFlags(1).Expand());
    SetSizer(outer);

    auto* file = new wxMenu;
    file->Append(wxID_FILE, L"&Сохранить как");
    auto* bar = new wxMenuBar;
    bar->Append(file, L"&Файл");
    SetMenuBar(bar);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnSave(); }, wxID_FILE);

    LoadPicture(pngPath_);
}

void GraphFrame::ShowNothing(const std::string& reason) {
    picture_.clear();
    shown_ = wxBitmap();
    missingReason_ = reason;
    panel_->SetVirtualSize(0, 0);
    panel_->Refresh();
}

bool GraphFrame::ShowPicture(std::string png) {
    wxMemoryInputStream stream(png.data(), png.size());
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    if (!image.IsOk()) return false;
    picture_ = std::move(png);
    shown_ = wxBitmap(image);
    missingReason_.clear();
    panel_->SetVirtualSize(shown_.GetSize());
    panel_->Refresh();
    return true;
}

void GraphFrame::LoadPicture(const fs::path& path) {
    pngPath_ = path;
    std::ifstream in(path, std::ios::binary);
    if (!in || !ShowPicture(std::string(std::istreambuf_iterator<char>(in), {})))
        ShowNothing(kNoPictureReason + path.string());
}

void GraphFrame::PaintPanel() {
    wxPaintDC dc(panel_);
    panel_->DoPrepareDC(dc);
    if (shown_.IsOk()) dc.DrawBitmap(shown_, 0, 0);
}

std::string GraphFrame::DefaultSaveName() const {
    return pngPath_.has_extension() ? pngPath_.stem().string() : pngPath_.filename().string();
}

std::string GraphFrame::SaveTo(const fs::path& target) const {
    if (picture_.empty()) return missingReason_;
    std::error_code error;
    if (WriteFileAtomically(target, picture_, error)) return {};
    return error.message();
}

void GraphFrame::OnSave() {
    wxFileDialog dialog(this, L"Выберите файл графика", wxEmptyString, ToWx(DefaultSaveName()),
                        L"PNG файлы (*.png)|*.png", wxFD_SAVE, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK) return;
    const std::string target = FromWx(dialog.GetPath());
    const std::string problem = SaveTo(target);
    if (!problem.empty()) ShowNotice(kSaveFailedText + target + ": " + problem, kCaptionWarning);
}

void GraphFrame::DrawSpan(const wxDateTime& start, const wxDateTime& end) {
    const GraphPicture picture = redraw_(static_cast<int64_t>(start.GetTicks()), static_cast<int64_t>(end.GetTicks()));
    // A picture of another period would mislead: after a failure the window shows nothing.
    if (picture.drawn && ShowPicture(picture.png))
        pngPath_ = picture.path;
    else
        ShowNothing(kNotDrawnReason);
}

}  // namespace kestal
