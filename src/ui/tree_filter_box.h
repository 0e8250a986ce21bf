#pragma once
// TreeFilterBox: the box above the main window's tree in which the operator types part of a unit's
// name, address, comment or board name (hint "Поиск блока (Ctrl+F)"). The tree is filtered once
// typing pauses (kPauseMilliseconds after the last change, a one-shot timer), not at every key. Enter
// filters at once if the pause has not ended yet and then opens the first unit found; Escape empties
// the box, as its clear button does.
#include <wx/srchctrl.h>
#include <wx/timer.h>

#include <functional>
#include <string>

namespace kestal {

class TreeFilterBox : public wxSearchCtrl {
public:
    static constexpr int kPauseMilliseconds = 200;
    static constexpr const char* kHint = "Поиск блока (Ctrl+F)";

    // `filter` is given the typed text (UTF-8) after the pause; `openFirst` is called at Enter, once
    // the tree is filtered.
    TreeFilterBox(wxWindow* parent, std::function<void(const std::string&)> filter, std::function<void()> openFirst);
    ~TreeFilterBox() override;

    // True while a change waits for the pause to end.
    bool Waiting() const { return pause_.IsRunning(); }
    // The timer of the pause: its event (on this box) is the pause's end.
    const wxTimer& Pause() const { return pause_; }

private:
    void Filter();

    std::function<void(const std::string&)> filter_;
    std::function<void()> openFirst_;
    wxTimer pause_;
};

}  // namespace kestal
