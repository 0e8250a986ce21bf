#pragma once
// GraphFrame: a top-level window showing one graph picture, with "&Файл" / "&Сохранить как" to save a
// copy, and buttons that draw the same graph again for the last hour, day, week, month or year.
//
// The picture is read once, when the window is built, and kept; a redraw hands the window its new
// picture. The window shows and saves what it holds, whatever later graphs write into the same file, so
// two windows never show or save each other's picture. It paints the picture itself on a panel that
// scrolls over it, and repaints the panel as soon as the picture changes (a picture control put in its
// place stayed blank under GTK's overlay scroll bars until the window was resized). A window built on a
// file that does not exist, or whose redraw failed, shows nothing and has nothing to save. A copy that
// cannot be written is told in a "Внимание" box naming the file and the reason, and leaves no file
// behind. Any number of windows can be open; each lives until the operator closes it.
#include <wx/bitmap.h>
#include <wx/datetime.h>
#include <wx/frame.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "model/history.h"

class wxScrolledWindow;

namespace kestal {

class GraphFrame : public wxFrame {
public:
    // Draws the window's graph again for [start, end] (seconds since 1970).
    using Redraw = std::function<GraphPicture(int64_t start, int64_t end)>;
    using Clock = std::function<wxDateTime()>;

    // Without `redraw` the window has no span buttons.
    explicit GraphFrame(const std::filesystem::path& pngPath, Redraw redraw = {},
                        Clock clock = [] { return wxDateTime::Now(); });

    const std::filesystem::path& PngPath() const { return pngPath_; }
    // True when the window holds a picture.
    bool HasPicture() const { return !picture_.empty(); }

    // Writes the picture to `target`, replacing it. "" when done, otherwise the reason.
    std::string SaveTo(const std::filesystem::path& target) const;

    // The name the save dialog proposes: the picture's file name without its extension.
    std::string DefaultSaveName() const;

private:
    void LoadPicture(const std::filesystem::path& path);
    // Takes `png` (a PNG file's bytes) as the window's picture; false, and nothing changed, when the
    // bytes are no picture.
    bool ShowPicture(std::string png);
    void ShowNothing(const std::string& reason);
    void PaintPanel();
    void OnSave();
    void DrawSpan(const wxDateTime& start, const wxDateTime& end);

    std::filesystem::path pngPath_;
    std::string picture_;        // the picture's PNG bytes
    wxBitmap shown_;             // the same, as the panel draws it
    std::string missingReason_;  // why there is no picture
    Redraw redraw_;
    Clock clock_;
    wxScrolledWindow* panel_ = nullptr;
};

}  // namespace kestal
