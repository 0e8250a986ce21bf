#include "ui/wx_prompter.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <future>

#include "ui/message_box.h"

namespace kestal {

namespace {

// Runs `box` on the GUI thread and gives back its answer. Called from a worker (RunResponsively), it
// hands the box to the GUI thread's event loop and waits until the operator has answered.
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
    OnGuiThread([&] { ShowNotice(text, caption); });
}

bool WxPrompter::Ask(const std::string& text, const std::string& caption) {
    return OnGuiThread([&] { return AskYesNo(questionParent_, text, caption); });
}

}  // namespace kestal
