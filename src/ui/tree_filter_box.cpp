/*
 * Turns a burst of edits into one call of the filter callback: each text change restarts a
 * one-shot timer, and both the timer's end and Enter go through Filter.
 */
#include "ui/tree_filter_box.h"

#include <utility>

#include "ui/wx_text.h"

namespace kestal {

TreeFilterBox::TreeFilterBox(wxWindow* parent, std::function<void(const std::string&)> filter,
                             std::function<void()> openFirst)
    : wxSearchCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER, wxDefaultValidator,
                   "filter"),
      filter_(std::move(filter)),
      openFirst_(std::move(openFirst)),
      pause_(this) {
    SetDescriptiveText(ToWx(kHint));
    ShowCancelButton(true);
    Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        // Starting a running timer restarts it: changes at 0, 150 and 300 ms filter once, at 500
        // ms.
        pause_.StartOnce(kPauseMilliseconds);
        event.Skip();
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Filter(); }, pause_.GetId());
    Bind(wxEVT_SEARCH, [this](wxCommandEvent&) {
        if (pause_.IsRunning()) Filter();
        openFirst_();
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && !IsEmpty())
            Clear();  // the change filters after the pause, as typing does
        else
            event.Skip();
    });
}

TreeFilterBox::~TreeFilterBox() { pause_.Stop(); }

void TreeFilterBox::Filter() {
    // Stopped before the callback, so Enter's early filtering is not repeated when the pause would
    // have ended, and Waiting() is already false inside it.
    pause_.Stop();
    filter_(FromWx(GetValue()));
}

}  // namespace kestal
