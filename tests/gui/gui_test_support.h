#pragma once
// Tools for tests in real windows: answering message boxes while recording what they showed, and
// running the toolkit's main loop for a bounded time.
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace kestal::testing {

struct SeenMessageBox {
    bool shown = false;
    std::string message;
    std::string caption;
    long style = 0;
    wxWindow* parent = nullptr;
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

// Runs the main loop until it ends by itself (true) or `limit` passes (false; the loop is then ended).
bool RunMainLoopAtMost(std::chrono::milliseconds limit);

// Makes `station` a station folder with the shipped icon in its data folder.
void ProvideShippedIcon(const std::filesystem::path& station);

}  // namespace kestal::testing
