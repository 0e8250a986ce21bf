#include "gui/gui_test_support.h"

#include <wx/app.h>
#include <wx/timer.h>

namespace kestal::testing {

namespace fs = std::filesystem;

int ExpectMessageBox::OnInvoked(wxMessageDialog* dialog) const {
    seen_->shown = true;
    seen_->message = dialog->GetMessage().utf8_string();
    seen_->caption = dialog->GetCaption().utf8_string();
    seen_->style = dialog->GetMessageDialogStyle();
    seen_->parent = dialog->GetParent();
    return answer_;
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

void ProvideShippedIcon(const fs::path& station) {
    fs::create_directories(station / "data");
    fs::copy_file(fs::path(KESTAL_BIN_DIR) / "data" / "kestal.png", station / "data" / "kestal.png",
                  fs::copy_options::overwrite_existing);
}

}  // namespace kestal::testing
