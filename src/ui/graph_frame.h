#pragma once
// GraphFrame: a top-level window showing the graph of a board's parameters, which the operator explores.
//
// Its title and the picture's title name the unit, the slot with the board's type, the parameters'
// labels and the period; the picture draws the chosen parameter's limits as labelled lines. The
// operator
// - drags across the picture to draw the span dragged; "Назад" (or Backspace) goes back to the span
//   before; the arrow keys move the span by half its length, + and − zoom in and out around its middle;
//   "Час" ... "Год" draw the last hour ... year. No span ends after the present (one that would is held
//   back to end now);
// - reads the step nearest the pointer beside the picture ("Под указателем"): its time and each
//   parameter's value and whether it lies within its limits; a vertical line marks the step;
// - ticks parameters of the board to draw together and chooses the one whose limits are drawn;
// - switches on the comparison with the period before (a thin grey line);
// - saves the picture shown as PNG, or the same picture as SVG ("&Файл" / "&Сохранить как", and the
//   button "Сохранить как…", which also works while the unit dialog that asked for the graph is open).
// A graph whose span ends at the present draws again, a span as long ending at the new present, after
// every poll that stored its board (AfterPoll). On a dark desktop the picture is dark too, and it is
// drawn again when the desktop's colours change.
//
// A graph asked for by its period (from the unit dialog, or with "Час" ... "Год") replaces the
// station's picture file; exploring it (zooming, moving, going back, the comparison, the parameters, a
// new poll, the desktop's colours) draws in memory only, so that no disk write slows the operator's
// moves. The window keeps the picture it shows: it shows and saves its own, whatever later graphs
// write into the station's picture file. A drawing that failed shows nothing (RRDtool's refusal is told by the
// source) and leaves nothing to save. A copy that cannot be written is told in a "Внимание" box naming
// the file and the reason, and leaves no file behind.
//
// A window built on a picture file only shows that file and saves it as PNG; one built on a file that
// does not exist shows nothing. Any number of windows can be open; each lives until closed.
#include <wx/bitmap.h>
#include <wx/frame.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/graph_naming.h"
#include "model/graph_options.h"
#include "model/graph_reading.h"
#include "model/graph_span.h"
#include "model/history.h"
#include "model/unit_boards.h"

class wxButton;
class wxCheckBox;
class wxStaticText;
class wxKeyEvent;

namespace kestal {

class GraphCanvas;
class GraphParamPicker;

// Where a graph window draws its board's history.
struct GraphSource {
    // Into the station's picture file.
    std::function<GraphPicture(const GraphOptions& options, int64_t start, int64_t end)> draw;
    // Into memory only: the SVG picture saved.
    std::function<GraphPicture(const GraphOptions& options, int64_t start, int64_t end)> drawInMemory;
    // The values behind the picture, for reading them under the mouse.
    std::function<GraphValues(const std::vector<int>& params, int64_t start, int64_t end)> values;
};

class GraphFrame : public wxFrame {
public:
    // The present, seconds since 1970.
    using Clock = std::function<int64_t()>;

    // Shows the picture file `pngPath` as it is.
    explicit GraphFrame(const std::filesystem::path& pngPath);
    // Draws parameter `param` of `subject` over `span` from `source`.
    GraphFrame(GraphSubject subject, int param, TimeSpan span, GraphSource source, Clock clock);

    // The picture file last drawn.
    const std::filesystem::path& PngPath() const { return pngPath_; }
    // True when the window holds a picture.
    bool HasPicture() const { return shown_.IsOk(); }
    // The picture shown: its plot area and its span (GraphPicture).
    const GraphPicture& Picture() const { return picture_; }
    const TimeSpan& Span() const { return spans_.Current(); }
    // The options of the picture shown.
    const GraphOptions& Options() const { return shownOptions_; }
    // What the window tells of the step under the pointer ("Под указателем").
    const std::string& ReadingText() const { return reading_; }

    // Writes the picture to `target` as an output the operator names (WriteOutputFile): SVG when its
    // name ends in ".svg" (in any case), the PNG shown otherwise. "" when done, otherwise the reason.
    std::string SaveTo(const std::filesystem::path& target) const;
    // The name the save dialog proposes, without an extension: made of the unit, the slot, the chosen
    // parameter and the start (GraphFileName); for a picture file, its name without the extension.
    std::string DefaultSaveName() const;

    // A poll stored readings of the boards `stored` (slots by unit id): a graph of one of them whose
    // span ends now draws again.
    void AfterPoll(const PolledSlots& stored);

private:
    void BuildWindow(bool explorable);
    wxSizer* BuildSpanRow();
    wxSizer* BuildSideColumn();
    void LoadPicture(const std::filesystem::path& path);
    bool ShowPicture(const GraphPicture& picture);
    void ShowNothing(const std::string& reason);
    void FitToPicture();
    // Makes the window larger, as far as the screen allows, where the picture does not fit.
    void GrowToPicture();

    GraphOptions CurrentOptions() const;
    // Draws the span shown with the options chosen, into the station's picture file or in memory.
    enum class Target { kStationPicture, kMemory };
    void Draw(Target target = Target::kMemory);
    void GoTo(const TimeSpan& span, Target target = Target::kMemory);
    void Back();
    void Zoom(bool in);
    void Pan(int halves);
    void OnKey(wxKeyEvent& event);
    void OnDragged(int fromColumn, int toColumn);
    void OnPointer(std::optional<int> column);
    void OnSave();

    GraphSubject subject_;
    GraphSource source_;
    Clock clock_;
    SpanHistory spans_{TimeSpan{}};
    GraphOptions shownOptions_;
    std::filesystem::path pngPath_;
    GraphPicture picture_;  // the picture shown, its bytes and plot area
    wxBitmap shown_;
    GraphValues values_;
    std::string missingReason_;  // why there is no picture
    bool following_ = false;     // the span ends at the present
    std::string reading_;

    GraphCanvas* canvas_ = nullptr;
    GraphParamPicker* picker_ = nullptr;
    wxButton* backButton_ = nullptr;
    wxCheckBox* compare_ = nullptr;
    wxStaticText* readingLabel_ = nullptr;
};

// Tells every open graph window which boards a poll stored (GraphFrame::AfterPoll).
void TellGraphsOfPoll(const PolledSlots& stored);

}  // namespace kestal
