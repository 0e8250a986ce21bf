#include "ui/wx_prompter.h"

#include <wx/thread.h>

#include "ui/message_box.h"
#include "ui/window_call.h"

namespace kestal {

void WxPrompter::Show(const std::string& text, const std::string& caption) {
    if (wxThread::IsMain()) {
        ShowNotice(text, caption);
        return;
    }
    // The core goes on: the box waits for the operator, not the core.
    CallOnWindowThread([text, caption] { ShowNotice(text, caption); });
}

}  // namespace kestal
