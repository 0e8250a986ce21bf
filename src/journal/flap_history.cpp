#include "journal/flap_history.h"

#include <algorithm>
#include <bit>

namespace kestal {
namespace {

// The lowest `count` bits set; count 0..64.
uint64_t LowBits(int count) { return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

}  // namespace

void FlapHistory::Add(bool state, int64_t time) {
    if (polls_ == 0 || state != ((bits_ & 1) != 0)) steadySince_ = time;
    bits_ = (bits_ << 1) | (state ? 1 : 0);
    polls_ = std::min(polls_ + 1, kCapacity);
}

int FlapHistory::Changes(int polls) const {
    const int noted = std::min(polls, polls_);
    if (noted < 2) return 0;
    // A change lies between two neighbouring polls: noted polls have noted - 1 neighbours.
    return std::popcount((bits_ ^ (bits_ >> 1)) & LowBits(noted - 1));
}

bool FlapHistory::HeldFor(int polls) const { return polls_ >= polls && Changes(polls) == 0; }

bool FlapHistory::AnyWithin(int polls) const { return (bits_ & LowBits(std::min(polls, polls_))) != 0; }

}  // namespace kestal
