#include "ui/message_box.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "platform/prompter.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

class CaptionedMessageDialog;
std::vector<CaptionedMessageDialog*> openBoxes;  // innermost last

// GTK's message box leaves out a caption that is the toolkit's default text ("Message") and shows no
// title at all. This box gives its window the caption once the toolkit has made it, whatever it says.
class CaptionedMessageDialog : public wxMessageDialog {
public:
    CaptionedMessageDialog(wxWindow* parent, const wxString& text, const wxString& caption, long style)
        : wxMessageDialog(parent, text, caption, style), caption_(caption) {
        titleCheck_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (!m_widget) return;
            // The message box's own SetTitle only keeps the caption; the window's sets the title.
            wxTopLevelWindowNative::SetTitle(caption_);
            titleCheck_.Stop();
        });
    }

    // Ends the box as its close box would.
    void CloseNow() {
        if (m_widget) gtk_dialog_response(GTK_DIALOG(m_widget), GTK_RESPONSE_DELETE_EVENT);
    }

    int ShowModal() override {
        // The native window exists only once the box runs; the timer fires inside the box's own loop.
        titleCheck_.Start(kCheckMilliseconds);
        const int answer = wxMessageDialog::ShowModal();
        titleCheck_.Stop();
        return answer;
    }

private:
    static constexpr int kCheckMilliseconds = 10;
    wxString caption_;
    wxTimer titleCheck_;
};

int ShowBox(const std::string& text, const std::string& caption, long style, wxWindow* parent) {
    // A box without an icon of its own gets the warning icon under the caption "Внимание" and, as
    // wxMessageBox does, the information icon otherwise.
    if (!(style & wxICON_MASK)) style |= caption == kCaptionWarning ? wxICON_WARNING : wxICON_INFORMATION;
    CaptionedMessageDialog box(parent, ToWx(text), ToWx(caption), style);
    openBoxes.push_back(&box);
    // The toolkit's stock labels are English wherever no translation of its own is installed.
    box.SetYesNoLabels(L"Да", L"Нет");
    box.SetOKLabel(L"ОК");
    const int answer = box.ShowModal();
    openBoxes.erase(std::find(openBoxes.begin(), openBoxes.end(), &box));
    return answer;
}

}  // namespace

void ShowNotice(const std::string& text, const std::string& caption) {
    // Without wxDIALOG_NO_PARENT the toolkit would make the box a child of the main window.
    ShowBox(text, caption, wxOK | wxCENTRE | wxDIALOG_NO_PARENT, nullptr);
}

void ShowNoticeOver(wxWindow& dialog, const std::string& text, const std::string& caption) {
    ShowBox(text, caption, wxOK | wxCENTRE, &dialog);
}

bool AskYesNo(wxWindow* parent, const std::string& text, const std::string& caption) {
    return ShowBox(text, caption, wxYES_NO | wxICON_QUESTION, parent) == wxID_YES;
}

bool CloseMessageBoxes() {
    for (CaptionedMessageDialog* box : openBoxes) box->CloseNow();
    return !openBoxes.empty();
}

}  // namespace kestal
