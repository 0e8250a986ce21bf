#pragma once
// The GUI's Prompter: the core's notices become "Message"-style boxes without a parent, its questions
// Yes/No boxes parented to the window that owns the prompter. The core's thread may call it too: a
// notice is then handed to the window's thread and the call returns at once; a question is shown by
// the window's thread and the call waits for the answer (the core waits only where the answer decides
// what it writes).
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
