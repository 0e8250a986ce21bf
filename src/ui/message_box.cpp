#include "ui/message_box.h"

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
    ShowBox(text, caption, wxOK | wxCENTRE, nullptr);
}

bool AskYesNo(wxWindow* parent, const std::string& text, const std::string& caption) {
    return ShowBox(text, caption, wxYES_NO | wxICON_QUESTION, parent) == wxYES;
}

bool MessageBoxOpen() { return openBoxes > 0; }

}  // namespace kestal
