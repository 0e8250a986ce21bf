#include "platform/spread_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace kestal {
namespace {

TEST(SpreadWork, EveryItemOnceWhateverTheThreadCount) {
    for (int threads : {1, 2, 7, 64}) {
        std::vector<std::atomic<int>> done(50);
        SpreadWork(done.size(), threads, [&](size_t i) { ++done[i]; });
        for (size_t i = 0; i < done.size(); ++i) EXPECT_EQ(done[i], 1) << threads << " threads, item " << i;
    }
}

// Before, an exception on a worker thread ended the program with std::terminate.
TEST(SpreadWork, AnExceptionReachesTheCaller) {
    for (int threads : {1, 4}) {
        std::atomic<int> started{0};
        EXPECT_THROW(SpreadWork(100, threads,
                                [&](size_t i) {
                                    ++started;
                                    if (i == 3) throw std::runtime_error("unit 3");
                                }),
                     std::runtime_error)
            << threads;
        if (threads == 1) {
            EXPECT_EQ(started, 4);  // nothing is started after the failure
        }
    }
}

}  // namespace
}  // namespace kestal
