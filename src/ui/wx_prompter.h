#pragma once
// The GUI's Prompter: the core's notices become "Message"-style boxes without a parent. The core's
// threads call it too: a notice is then handed to the window's thread and the call returns at once,
// so that the core never waits for the operator.
#include "platform/prompter.h"

namespace kestal {

class WxPrompter : public Prompter {
public:
    void Show(const std::string& text, const std::string& caption) override;
};

}  // namespace kestal
