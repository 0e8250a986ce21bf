#pragma once
// The GUI's Prompter: the core's notices become "Message"-style boxes without a parent, its questions
// Yes/No boxes parented to the window that owns the prompter. Work running on a worker thread
// (RunResponsively) may call it too: the box is then shown by the GUI thread, and the call waits for the
// answer.
#include "platform/prompter.h"

class wxWindow;

namespace kestal {

class WxPrompter : public Prompter {
public:
    explicit WxPrompter(wxWindow* questionParent) : questionParent_(questionParent) {}

    void Show(const std::string& text, const std::string& caption) override;
    bool Ask(const std::string& text, const std::string& caption) override;

private:
    wxWindow* questionParent_;
};

}  // namespace kestal
