#include "ui/wx_prompter.h"

#include "ui/message_box.h"

namespace kestal {

void WxPrompter::Show(const std::string& text, const std::string& caption) {
    ShowNotice(text, caption);
}

bool WxPrompter::Ask(const std::string& text, const std::string& caption) {
    return AskYesNo(questionParent_, text, caption);
}

}  // namespace kestal
