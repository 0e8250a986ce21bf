#pragma once
// Tools for tests in real windows: answering message boxes while recording what they showed, and
// running the toolkit's main loop for a bounded time.
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestal::testing {

struct SeenMessageBox {
    bool shown = false;
    std::string message;
    std::string caption;
    long style = 0;
    wxWindow* parent = nullptr;
    std::vector<std::string> buttons;  // the labels of its buttons: OK, or Yes and No
};

// Expects a message box, records it into `seen` and answers it with `answer` (wxID_YES, wxID_NO,
// wxID_OK). Use inside wxTEST_DIALOG.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox> {
public:
    ExpectMessageBox(int answer, SeenMessageBox& seen) : answer_(answer), seen_(&seen) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override;

private:
    int answer_;
    SeenMessageBox* seen_;
};

// Expects the toolkit's number-entry dialog and ends it with `answer`; with wxID_OK the dialog gives
// `value`, as if the operator had entered it (the value is not range-checked here, so that a test can
// give what the dialog would refuse). Records the caption, message, prompt and parent into `seen`.
struct SeenNumberEntry {
    bool shown = false;
    std::string caption;
    std::vector<std::string> texts;  // its static texts: the message, then the prompt if any
    long start = 0, min = 0, max = 0;  // of its spin control
    wxWindow* parent = nullptr;
};
class AnswerNumberEntry : public wxExpectModalBase<wxNumberEntryDialog, AnswerNumberEntry> {
public:
    AnswerNumberEntry(int answer, long value, SeenNumberEntry& seen)
        : answer_(answer), value_(value), seen_(&seen) {}

protected:
    int OnInvoked(wxNumberEntryDialog* dialog) const override;

private:
    int answer_;
    long value_;
    SeenNumberEntry* seen_;
};

// Expects a text-entry dialog, types `text` into it and ends it with `answer`. Records its message,
// caption and parent into `seen`.
class AnswerTextEntry : public wxExpectModalBase<wxTextEntryDialog, AnswerTextEntry> {
public:
    AnswerTextEntry(int answer, std::string text, SeenMessageBox& seen)
        : answer_(answer), text_(std::move(text)), seen_(&seen) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override;

private:
    int answer_;
    std::string text_;
    SeenMessageBox* seen_;
};

// Runs the main loop until it ends by itself (true) or `limit` passes (false; the loop is then ended).
bool RunMainLoopAtMost(std::chrono::milliseconds limit);

// Runs the main loop until `condition` holds (true) or `limit` passes (false).
bool RunMainLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// Makes `station` a station folder with the shipped icon and board catalogue in its data folder.
void ProvideShippedData(const std::filesystem::path& station);

// Runs `act` on a dialog of type D when it is shown modally, then ends it with `result`.
template <class D>
class OnDialog : public wxExpectModalBase<D, OnDialog<D>> {
public:
    explicit OnDialog(std::function<void(D&)> act, int result = wxID_OK) : act_(std::move(act)), result_(result) {}

protected:
    int OnInvoked(D* dialog) const override {
        act_(*dialog);
        return result_;
    }

private:
    std::function<void(D&)> act_;
    int result_;
};


// Every window inside `root`, depth first, in creation order.
inline std::vector<wxWindow*> AllWindows(wxWindow* root) {
    std::vector<wxWindow*> found;
    for (wxWindow* child : root->GetChildren()) {
        found.push_back(child);
        for (wxWindow* inner : AllWindows(child)) found.push_back(inner);
    }
    return found;
}

template <class W>
std::vector<W*> WindowsOf(wxWindow* root) {
    std::vector<W*> found;
    for (wxWindow* window : AllWindows(root))
        if (auto* typed = dynamic_cast<W*>(window)) found.push_back(typed);
    return found;
}

}  // namespace kestal::testing
