#include "snmp/fiber.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define KESTAL_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTAL_FIBER_ASAN 1
#endif
#endif

#ifdef KESTAL_FIBER_ASAN
#include <dlfcn.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace kestal {

namespace {

// The address sanitizer must be told of every switch between stacks, else it takes the other stack
// for a wild one. Without it these do nothing.
void StartSwitch([[maybe_unused]] void** fake, [[maybe_unused]] const void* bottom,
                 [[maybe_unused]] size_t size) {
#ifdef KESTAL_FIBER_ASAN
    __sanitizer_start_switch_fiber(fake, bottom, size);
#endif
}

void FinishSwitch([[maybe_unused]] void* fake, [[maybe_unused]] const void** bottom,
                  [[maybe_unused]] size_t* size) {
#ifdef KESTAL_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fake, bottom, size);
#endif
}

// Switches to `to`, keeping the present context in `from`. Under the address sanitizer the C library's
// own swapcontext is called: the sanitizer's wrapper of it announces on stderr that it cannot follow
// such switches, while this code tells it of every switch itself (StartSwitch, FinishSwitch) and
// clears a stack's marks when a body starts on it (MakeContext).
int SwapContext(ucontext_t* from, const ucontext_t* to) {
#ifdef KESTAL_FIBER_ASAN
    using Swap = int (*)(ucontext_t*, const ucontext_t*);
    static const Swap libcSwap = [] {
        void* libc = ::dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
        void* found = libc ? ::dlsym(libc, "swapcontext") : nullptr;
        return found ? reinterpret_cast<Swap>(found) : &::swapcontext;
    }();
    return libcSwap(from, to);
#else
    return ::swapcontext(from, to);
#endif
}

size_t PageSize() { return static_cast<size_t>(::sysconf(_SC_PAGESIZE)); }

}  // namespace

Fiber::Fiber(std::function<void()> body, size_t stackSize) : body_(std::move(body)) {
    const size_t page = PageSize();
    const size_t usable = (stackSize + page - 1) / page * page;
    mapped_ = usable + page;
    // Only the pages the body touches take memory.
    stack_ = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (stack_ == MAP_FAILED) {
        stack_ = nullptr;
        throw std::bad_alloc();
    }
    ::mprotect(stack_, page, PROT_NONE);  // an overflow faults instead of writing over other memory
    MakeContext();
}

void Fiber::MakeContext() {
    const size_t page = PageSize();
    ::getcontext(&context_);
    context_.uc_stack.ss_sp = static_cast<char*>(stack_) + page;
    context_.uc_stack.ss_size = mapped_ - page;
    context_.uc_link = &caller_;
#ifdef KESTAL_FIBER_ASAN
    // The frames of an earlier body left their guard marks on the stack: a new body starts clean.
    ASAN_UNPOISON_MEMORY_REGION(context_.uc_stack.ss_sp, context_.uc_stack.ss_size);
#endif
    const auto self = reinterpret_cast<uintptr_t>(this);
    ::makecontext(&context_, reinterpret_cast<void (*)()>(&Fiber::Entry), 2,
                  static_cast<unsigned int>(self >> 32), static_cast<unsigned int>(self & 0xFFFFFFFFu));
}

void Fiber::Restart(std::function<void()> body) {
    body_ = std::move(body);
    ended_ = false;
    failure_ = nullptr;
    MakeContext();
}

Fiber::~Fiber() {
    if (stack_) ::munmap(stack_, mapped_);
}

void Fiber::Entry(unsigned int high, unsigned int low) {
    auto* fiber = reinterpret_cast<Fiber*>((static_cast<uintptr_t>(high) << 32) | low);
    FinishSwitch(nullptr, &fiber->callerBottom_, &fiber->callerSize_);
    fiber->RunBody();
    fiber->ended_ = true;
    StartSwitch(nullptr, fiber->callerBottom_, fiber->callerSize_);  // this stack is done with
    // Returning continues at uc_link: the Resume that ran the body.
}

void Fiber::RunBody() {
    try {
        body_();
    } catch (...) {
        failure_ = std::current_exception();
    }
}

void Fiber::Resume() {
    if (ended_) return;
    void* fake = nullptr;
    StartSwitch(&fake, context_.uc_stack.ss_sp, context_.uc_stack.ss_size);
    SwapContext(&caller_, &context_);
    FinishSwitch(fake, nullptr, nullptr);
}

void Fiber::Suspend() {
    StartSwitch(&fakeStack_, callerBottom_, callerSize_);
    SwapContext(&context_, &caller_);
    FinishSwitch(fakeStack_, &callerBottom_, &callerSize_);
}

}  // namespace kestal
