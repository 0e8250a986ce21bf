#pragma once
// GraphCanvas: the panel of a graph window that shows the picture, scrolling over it when the window is
// smaller. Over the picture it draws what the mouse does in the plot area: the band being dragged
// across it, and the vertical line of the step read under the pointer. It only reports, in the
// picture's columns: a drag that ended (its two columns) and the column under the pointer (none when
// the pointer leaves the plot area). The window decides what they mean.
//
// It paints the picture itself: a picture control put in its place stayed blank under GTK's overlay
// scroll bars until the window was resized.
#include <wx/bitmap.h>
#include <wx/scrolwin.h>

#include <functional>
#include <optional>

#include "model/history.h"

namespace kestal {

class GraphCanvas : public wxScrolledWindow {
public:
    using Dragged = std::function<void(int fromColumn, int toColumn)>;
    using Pointed = std::function<void(std::optional<int> column)>;

    GraphCanvas(wxWindow* parent, Dragged dragged, Pointed pointed);

    // Shows `bitmap`, whose plot area `picture` describes; an invalid bitmap shows nothing.
    void ShowPicture(const wxBitmap& bitmap, const GraphPicture& picture);
    // The vertical line of the step read, at a column of the picture; none to take it away.
    void Mark(std::optional<int> column);
    // Drags narrower than this many columns are clicks.
    static constexpr int kLeastDrag = 4;

private:
    void Paint();
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    // The picture's column under a mouse event, and whether it lies in the plot area.
    int ColumnOf(const wxMouseEvent& event) const;
    bool InPlot(const wxMouseEvent& event) const;
    int HeldToPlot(int column) const;
    void EndDrag();

    Dragged dragged_;
    Pointed pointed_;
    wxBitmap bitmap_;
    GraphPicture area_;  // its plot area
    std::optional<int> dragFrom_;
    int dragTo_ = 0;
    std::optional<int> mark_;
};

}  // namespace kestal
