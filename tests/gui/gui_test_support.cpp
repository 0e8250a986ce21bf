/*
 * Stands in for the operator and for time in the window tests. The modal hooks run in place of a
 * dialog's own modal loop: each copies what the dialog would have shown into a record owned by the
 * test, which must outlive the hook, and returns the answer the caller then gets. The loop helpers
 * run the toolkit's real main loop under a one-shot timer, so a condition that never comes true
 * ends the wait instead of hanging the run.
 */
#include "gui/gui_test_support.h"

#include <wx/app.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

namespace kestal::testing {

namespace fs = std::filesystem;

int ExpectMessageBox::OnInvoked(wxMessageDialog* dialog) const {
    seen_->shown = true;
    seen_->message = dialog->GetMessage().utf8_string();
    seen_->caption = dialog->GetCaption().utf8_string();
    seen_->style = dialog->GetMessageDialogStyle();
    seen_->parent = dialog->GetParent();
    if (seen_->style & wxYES_NO)
        seen_->buttons = {dialog->GetYesLabel().utf8_string(), dialog->GetNoLabel().utf8_string()};
    else
        seen_->buttons = {dialog->GetOKLabel().utf8_string()};
    return answer_;
}

namespace {

// The value a number-entry dialog gives once its OK button has been pressed. The member is protected;
// a pointer to it, taken through a derived class, is an ordinary pointer to a member of the dialog.
struct NumberEntryValue : wxNumberEntryDialog {
    static constexpr long wxNumberEntryDialog::*member = &NumberEntryValue::m_value;
};

}  // namespace

int AnswerNumberEntry::OnInvoked(wxNumberEntryDialog* dialog) const {
    seen_->shown = true;
    seen_->caption = dialog->GetTitle().utf8_string();
    seen_->parent = dialog->GetParent();
    for (wxWindow* child : dialog->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child)) seen_->texts.push_back(text->GetLabel().utf8_string());
        if (auto* spin = dynamic_cast<wxSpinCtrl*>(child)) {
            seen_->start = spin->GetValue();
            seen_->min = spin->GetMin();
            seen_->max = spin->GetMax();
        }
    }
    // No OK button is really pressed here, so nothing moves the spin control's number into the
    // dialog's result; it is written straight into the member that GetValue reads.
    if (answer_ == wxID_OK) dialog->*NumberEntryValue::member = value_;
    return answer_;
}

int AnswerTextEntry::OnInvoked(wxTextEntryDialog* dialog) const {
    seen_->shown = true;
    // Several static texts are joined with no separator between them.
    for (wxWindow* child : dialog->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child)) seen_->message += text->GetLabel().utf8_string();
    seen_->caption = dialog->GetTitle().utf8_string();
    seen_->parent = dialog->GetParent();
    dialog->SetValue(wxString::FromUTF8(text_));
    return answer_;
}

bool RunMainLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    // A condition that already holds returns at once, without handling a single event.
    if (condition()) return true;
    bool met = false;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!condition()) return;
        met = true;
        wxTheApp->ExitMainLoop();
    });
    check.Start(20);
    // The result is ignored because the loop may also end for another reason; only `met` proves
    // the condition. With checks every 20 ms, one that comes true at 50 ms is noticed at about 60
    // ms.
    RunMainLoopAtMost(limit);
    return met;
}

bool RunMainLoopAtMost(std::chrono::milliseconds limit) {
    bool timedOut = false;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        timedOut = true;
        wxTheApp->ExitMainLoop();
    });
    guard.StartOnce(static_cast<int>(limit.count()));
    wxTheApp->OnRun();
    return !timedOut;
}

void ProvideShippedData(const fs::path& station) {
    fs::create_directories(station / "data");
    for (const char* name : {"kestal.png", "boards.json"})
        fs::copy_file(fs::path(KESTAL_BIN_DIR) / "data" / name, station / "data" / name,
                      fs::copy_options::overwrite_existing);
}

}  // namespace kestal::testing
