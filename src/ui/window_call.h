#pragma once
// Hands a call to the window's thread from any thread: it runs there later, from the event loop, as
// the calls of wxEvtHandler::CallAfter do. CallAfter copies what it is given on the calling thread;
// here the call is moved into the event that carries it, so that what it captured is copied, run and
// destroyed on the window's thread alone. A window's wxWeakRef needs that: every copy registers itself
// in a list of the window's that only the window's thread may touch.
#include <functional>

namespace kestal {

// From any thread, while the application object lives.
void CallOnWindowThread(std::function<void()> call);

}  // namespace kestal
