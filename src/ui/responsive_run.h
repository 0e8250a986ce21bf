#pragma once
// Long work of the core (a poll, the start-time queries of every unit, building a node list) runs on a
// worker thread while the GUI thread goes on running an event loop: the windows repaint and the
// progress dialog stays alive, yet every top-level window is disabled, so no command of the operator
// can start, and nothing else touches the core's objects until the work is done.
//
// The work must not touch windows. Whatever it asks the operator goes through WxPrompter, which hands
// the box over to the GUI thread and waits for the answer.
#include <functional>

class wxWindow;

namespace kestal {

// Runs `work` to its end and returns afterwards, on the GUI thread. `keepEnabled`, when given, is a
// window shown for the time of the work (a progress dialog) that stays enabled. An exception thrown
// by the work is thrown again here.
void RunResponsively(const std::function<void()>& work, wxWindow* keepEnabled = nullptr);

// True while RunResponsively waits for its work.
bool WorkRunning();

}  // namespace kestal
