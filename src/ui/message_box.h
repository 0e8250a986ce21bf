#pragma once
// The station's message boxes, the only way the GUI speaks to the operator in a box:
// - notices and errors: OK button, centred, no parent window ("Message", or "Внимание" for warnings
//   about input and folders); a notice about what a modal dialog holds is parented to that dialog, so
//   that it opens above it;
// - questions before a change: Yes and No with the question icon, parented to the window that asks.
// Text and captions are UTF-8. Every box is modal and answered before the call returns.
#include <string>

class wxWindow;

namespace kestal {

void ShowNotice(const std::string& text, const std::string& caption);
void ShowNoticeOver(wxWindow& dialog, const std::string& text, const std::string& caption);

// True when the operator answers Yes.
bool AskYesNo(wxWindow* parent, const std::string& text, const std::string& caption);

// Ends every box open as its close box would (a notice as answered, a question with No), so that the
// windows under them can go. True when there was one; its loop returns once the caller's code returns.
bool CloseMessageBoxes();

}  // namespace kestal
