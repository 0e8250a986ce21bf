#pragma once
// The states of a reading (out of its limits or not) or of a unit (silent or not) at its last polls,
// one bit per poll, newest lowest: what tells that it flaps (more changes of state within a number
// of polls than a rule allows) and that it has held one state long enough to flap no longer.
#include <cstdint>

namespace kestal {

class FlapHistory {
public:
    // The most polls it keeps.
    static constexpr int kCapacity = 64;

    // Notes the state of the poll at `time`.
    void Add(bool state, int64_t time);
    // The changes of state among the last `polls` polls (fewer when fewer were noted).
    int Changes(int polls) const;
    // True when the last `polls` polls were noted and were all of one state.
    bool HeldFor(int polls) const;
    // True when one of the last `polls` polls had the state `true`.
    bool AnyWithin(int polls) const;
    // The poll at which the state it holds now began.
    int64_t SteadySince() const { return steadySince_; }

private:
    uint64_t bits_ = 0;
    int polls_ = 0;
    int64_t steadySince_ = 0;
};

}  // namespace kestal
