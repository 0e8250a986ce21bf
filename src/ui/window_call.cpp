#include "ui/window_call.h"

#include <wx/app.h>
#include <wx/event.h>

#include <utility>

namespace kestal {

namespace {

// The toolkit runs an event of this kind by its Execute, as it runs CallAfter's.
class WindowCall : public wxAsyncMethodCallEvent {
public:
    explicit WindowCall(std::function<void()> call) : wxAsyncMethodCallEvent(wxTheApp), call_(std::move(call)) {}

    // The toolkit clones an event only to queue a copy of one it is handed by reference, which this
    // file never does.
    wxEvent* Clone() const override { return new WindowCall(*this); }
    void Execute() override {
        if (call_) call_();
    }

private:
    std::function<void()> call_;
};

}  // namespace

void CallOnWindowThread(std::function<void()> call) {
    // QueueEvent takes the event over as it is: nothing of the call is copied on this thread.
    wxTheApp->QueueEvent(new WindowCall(std::move(call)));
}

}  // namespace kestal
