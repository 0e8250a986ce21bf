// The poll timer file, data/timer.txt; a countdown read from it is ticked on as the window does.
#include "fuzz_support.h"
#include "network/poll_countdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<kestal::FileDamage> damage;
    std::optional<kestal::PollCountdown> countdown =
        kestal::LoadTimerFile(kestal::fuzz::WriteInput("timer.txt", data, size), &damage);
    if (!countdown) return 0;
    countdown->Text();
    for (int second = 0; second < 3; ++second) countdown->Tick();
    countdown->Text();
    countdown->Restart();
    return 0;
}
