#pragma once
// One simulated unit: its object tree, its behaviours and its counters. Given one received datagram it
// decides the answer (or that there is none) and how long to hold it back. Knows nothing of sockets.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "sim_config.h"
#include "snmp_codec.h"

namespace kestal::unitsim {

struct Answer {
    std::string bytes;
    int delayMs = 0;
};

struct UnitCounters {
    uint64_t requests = 0;    // well-formed v2c requests with the right community
    uint64_t answers = 0;
    uint64_t ignored = 0;     // malformed, other versions, wrong community, silent
};

class SimulatedUnit {
public:
    SimulatedUnit(UnitConfig config, std::chrono::steady_clock::time_point start);

    // The answer to one datagram, or nullopt when the unit keeps quiet. `signals` is the number of
    // SIGUSR1 the process has handled so far.
    std::optional<Answer> Handle(const unsigned char* data, size_t length, uint64_t signals,
                                 std::chrono::steady_clock::time_point now);

    const UnitConfig& config() const { return config_; }
    const UnitCounters& counters() const { return counters_; }

private:
    struct State {
        uint64_t requestsBefore;
        uint64_t signals;
        std::chrono::steady_clock::time_point now;
    };

    bool BoardPresent(int slot, const State& state) const;
    bool Visible(const Object& object, const State& state) const;
    Value Resolve(const Object& object, const State& state) const;
    void AddGet(netsnmp_variable_list** list, const netsnmp_variable_list& asked, const State& state) const;
    bool AddNext(netsnmp_variable_list** list, const Oid& after, const State& state) const;
    void AnswerBulk(netsnmp_pdu& response, const netsnmp_pdu& request, const State& state) const;
    bool ApplyError(netsnmp_pdu& response, const netsnmp_pdu& request) const;
    void ApplyShapeFaults(netsnmp_pdu& response) const;

    UnitConfig config_;
    std::chrono::steady_clock::time_point start_;
    UnitCounters counters_;
};

}  // namespace kestal::unitsim
