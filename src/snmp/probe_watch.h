#pragma once
// Probes of units that stay silent. A unit that answered none of several polls in a row is no longer
// waited for: each poll sends it one probe, a GET of its up time, once, without a retry, and goes on
// without waiting for the answer or a timeout. The watch keeps its one UDP socket from poll to poll, so
// that an answer that comes after the poll has ended is still taken in when the next poll looks. A
// station with no next poll (it polls once and ends) waits for this round's answers instead, up to a
// deadline (AwaitAnswers).
//
// An answer counts only when it is a response carrying the id of a probe still kept and comes from the
// address and port the probe went to; its contents do not matter (the unit is there). The probes of the
// current round and of the round before are kept; older ones are forgotten. Used by one thread.
#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestal {

class ProbeWatch {
public:
    ProbeWatch();
    ~ProbeWatch();
    ProbeWatch(const ProbeWatch&) = delete;
    ProbeWatch& operator=(const ProbeWatch&) = delete;

    // Begins a round of probes (one per poll): the probes of the round before last are forgotten.
    void NewRound();
    // Sends unit `id` one probe at `address` (the unit address rule) with `community`. False when it
    // could not be sent (an address breaking the rule, no socket): nothing is then on its way.
    bool Send(int id, const std::string& address, const std::string& community);
    // The ids of the units whose probe was answered since the last call, ascending, each once. Reads
    // what arrived; never waits.
    std::vector<int> TakeAnswered();
    // Waits until every probe of this round is answered or `until` has come, whichever is first; the
    // answers are then TakeAnswered's.
    void AwaitAnswers(std::chrono::steady_clock::time_point until);
    // Forgets the probes of a unit (it was removed).
    void Forget(int id);

private:
    bool Open();
    // Reads what arrived into `answered_`.
    void Drain();

    struct Pending {
        int unit = 0;
        sockaddr_in peer{};
        uint64_t round = 0;
    };
    int socket_ = -1;
    long lastRequestId_ = 0;
    uint64_t round_ = 0;
    std::unordered_map<long, Pending> pending_;  // by request id
    std::set<int> answered_;                     // units answered, not yet taken
    std::vector<unsigned char> datagram_;
};

}  // namespace kestal
