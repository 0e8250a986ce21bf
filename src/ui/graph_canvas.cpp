/*
 * Paints a bitmap in a scrolled panel and turns mouse events into columns of that bitmap.
 * Positions are kept in unscrolled picture coordinates, so the band and the mark stay in place
 * when the panel scrolls. A drag is under way while dragFrom_ holds a value, and the column under
 * the pointer is not reported meanwhile. The handlers change fields and ask for a repaint; Paint
 * draws from those fields.
 */
#include "ui/graph_canvas.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

namespace kestal {

GraphCanvas::GraphCanvas(wxWindow* parent, Dragged dragged, Pointed pointed)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxWANTS_CHARS,
                       "panel"),
      dragged_(std::move(dragged)), pointed_(std::move(pointed)) {
    SetScrollRate(5, 5);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    Bind(wxEVT_LEFT_DOWN, &GraphCanvas::OnLeftDown, this);
    Bind(wxEVT_MOTION, &GraphCanvas::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &GraphCanvas::OnLeftUp, this);
    Bind(wxEVT_LEAVE_WINDOW, &GraphCanvas::OnLeave, this);
    // The capture is already gone, so the drag is dropped without ReleaseMouse and without a
    // report.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        dragFrom_.reset();
        Refresh();
    });
}

void GraphCanvas::ShowPicture(const wxBitmap& bitmap, const GraphPicture& picture) {
    bitmap_ = bitmap;
    area_ = picture;
    mark_.reset();
    SetVirtualSize(bitmap_.IsOk() ? bitmap_.GetSize() : wxSize(0, 0));
    Refresh();
}

void GraphCanvas::Mark(std::optional<int> column) {
    if (column == mark_) return;
    mark_ = column;
    Refresh();
}

int GraphCanvas::ColumnOf(const wxMouseEvent& event) const { return CalcUnscrolledPosition(event.GetPosition()).x; }

// Both edges count: with graphLeft 60 and graphWidth 400, columns 60 to 460 are inside.
bool GraphCanvas::InPlot(const wxMouseEvent& event) const {
    if (!bitmap_.IsOk() || area_.graphWidth <= 0) return false;
    const wxPoint at = CalcUnscrolledPosition(event.GetPosition());
    return at.x >= area_.graphLeft && at.x <= area_.graphLeft + area_.graphWidth && at.y >= area_.graphTop &&
           at.y <= area_.graphTop + area_.graphHeight;
}

int GraphCanvas::HeldToPlot(int column) const {
    return std::clamp(column, area_.graphLeft, area_.graphLeft + area_.graphWidth);
}

void GraphCanvas::OnLeftDown(wxMouseEvent& event) {
    SetFocus();  // the window's keys act on the graph
    if (!InPlot(event)) return;
    dragFrom_ = ColumnOf(event);
    dragTo_ = *dragFrom_;
    // With the mouse captured, the motion and the release arrive even when the pointer leaves the
    // panel.
    if (!HasCapture()) CaptureMouse();
}

void GraphCanvas::OnMotion(wxMouseEvent& event) {
    if (dragFrom_) {
        dragTo_ = HeldToPlot(ColumnOf(event));
        Refresh();
        return;
    }
    pointed_(InPlot(event) ? std::optional(ColumnOf(event)) : std::nullopt);
}

// The start is copied before EndDrag clears it, and the mouse is released before the callback
// runs. From 100 to 103 is a click, to 104 a drag; a drag leftwards reports the larger column
// first.
void GraphCanvas::OnLeftUp(wxMouseEvent& event) {
    if (!dragFrom_) return;
    const int from = *dragFrom_;
    const int to = HeldToPlot(ColumnOf(event));
    EndDrag();
    if (std::abs(to - from) >= kLeastDrag) dragged_(from, to);
}

void GraphCanvas::OnLeave(wxMouseEvent&) {
    if (!dragFrom_) pointed_(std::nullopt);
}

void GraphCanvas::EndDrag() {
    dragFrom_.reset();
    if (HasCapture()) ReleaseMouse();
    Refresh();
}

void GraphCanvas::Paint() {
    wxPaintDC dc(this);
    // Shifts the origin by the scroll position, so that picture coordinates can be used below.
    DoPrepareDC(dc);
    if (!bitmap_.IsOk()) return;
    dc.DrawBitmap(bitmap_, 0, 0);
    const wxColour ink = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    if (dragFrom_) {
        const int left = std::min(*dragFrom_, dragTo_);
        dc.SetPen(wxPen(ink));
        dc.SetBrush(wxBrush(wxColour(ink.Red(), ink.Green(), ink.Blue(), 60)));
        // Both end columns belong to the band: from 100 to 140 is 41 columns.
        dc.DrawRectangle(left, area_.graphTop, std::abs(dragTo_ - *dragFrom_) + 1, area_.graphHeight + 1);
    } else if (mark_) {
        dc.SetPen(wxPen(ink, 1));
        // DrawLine leaves out its end point, hence the 1 added.
        dc.DrawLine(*mark_, area_.graphTop, *mark_, area_.graphTop + area_.graphHeight + 1);
    }
}

}  // namespace kestal
