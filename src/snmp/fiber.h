#pragma once
// A continuation with a stack of its own: the body given to a Fiber runs on that stack until it calls
// Suspend(), and goes on from there at the next Resume(). The SNMP engine runs each unit's sequence of
// questions as one fiber, so the sequence keeps reading as straight code while many units wait for
// their answers at once on one thread.
//
// A fiber is resumed only by the thread that made it, and only from outside its body. It must have
// ended before it is destroyed: the objects on a suspended stack are never unwound. An exception
// leaving the body is kept (Failure()) and the fiber counts as ended.
#include <ucontext.h>

#include <cstddef>
#include <exception>
#include <functional>

namespace kestal {

class Fiber {
public:
    static constexpr size_t kStackSize = 256 * 1024;

    explicit Fiber(std::function<void()> body, size_t stackSize = kStackSize);
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Gives an ended (or never started) fiber a new body on the same stack, so that a stack's pages are
    // taken once for many bodies.
    void Restart(std::function<void()> body);

    // Runs the body until it suspends or ends.
    void Resume();
    // From inside the body: back to the Resume that ran it.
    void Suspend();

    bool Ended() const { return ended_; }
    std::exception_ptr Failure() const { return failure_; }

private:
    static void Entry(unsigned int high, unsigned int low);
    void RunBody();
    void MakeContext();

    std::function<void()> body_;
    void* stack_ = nullptr;  // mapping: a guard page, then the stack
    size_t mapped_ = 0;
    ucontext_t context_{};
    ucontext_t caller_{};
    bool ended_ = false;
    std::exception_ptr failure_;
    // Where the resuming side's stack lies, for the address sanitizer's bookkeeping of switches.
    const void* callerBottom_ = nullptr;
    size_t callerSize_ = 0;
    void* fakeStack_ = nullptr;
};

}  // namespace kestal
