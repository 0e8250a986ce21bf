#include "ui/message_box.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include "ui/wx_text.h"

namespace kestal {

namespace {

int openBoxes = 0;

int ShowBox(const std::string& text, const std::string& caption, long style, wxWindow* parent) {
    ++openBoxes;
    const int answer = wxMessageBox(ToWx(text), ToWx(caption), style, parent);
    --openBoxes;
    return answer;
}

}  // namespace

void ShowNotice(const std::string& text, const std::string& caption) {
    // Without wxDIALOG_NO_PARENT the toolkit would make the box a child of the main window.
    ShowBox(text, caption, wxOK | wxCENTRE | wxDIALOG_NO_PARENT, nullptr);
}

bool AskYesNo(wxWindow* parent, const std::string& text, const std::string& caption) {
    return ShowBox(text, caption, wxYES_NO | wxICON_QUESTION, parent) == wxYES;
}

bool MessageBoxOpen() { return openBoxes > 0; }

}  // namespace kestal
