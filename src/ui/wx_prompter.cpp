#include "ui/wx_prompter.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <future>

#include "ui/message_box.h"

namespace kestal {

namespace {

// Runs `box` on the GUI thread and gives back its answer. Called from the core's thread, it hands the box
// to the GUI thread's event loop and waits until the operator has answered.
template <class Box>
auto OnGuiThread(Box box) {
    if (wxThread::IsMain()) return box();
    std::packaged_task<decltype(box())()> task(std::move(box));
    auto answer = task.get_future();
    wxTheApp->CallAfter([&task] { task(); });
    return answer.get();
}

}  // namespace

void WxPrompter::Show(const std::string& text, const std::string& caption) {
    if (wxThread::IsMain()) {
        ShowNotice(text, caption);
        return;
    }
    // The core goes on: the box waits for the operator, not the core.
    wxTheApp->CallAfter([text, caption] { ShowNotice(text, caption); });
}

bool WxPrompter::Ask(const std::string& text, const std::string& caption) {
    return OnGuiThread([&] { return AskYesNo(questionParent_, text, caption); });
}

}  // namespace kestal
