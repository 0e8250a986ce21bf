#pragma once
// Work spread over a few threads: the store writes the databases of a poll on every core this way.
#include <cstddef>
#include <functional>

namespace kestal {

// Runs work(i) for every i in [0, count) on up to `threads` threads (on the caller's alone for 1),
// and returns when all of it has ended. An exception thrown by work(i) stops the handing out of
// further items and is thrown again on the caller's thread once every thread has ended, as it would
// be with one thread; the first one wins.
void SpreadWork(size_t count, int threads, const std::function<void(size_t)>& work);

}  // namespace kestal
