#include "snmp/probe_watch.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <random>

#include "model/unit_address.h"
#include "snmp/snmp_library.h"
#include "snmp/snmp_message.h"
#include "snmp/unit_poller.h"

namespace kestal {

namespace {

constexpr long kLastRequestId = 0x7FFFFFFF;
// Larger than any UDP payload over IPv4, so no answer is cut.
constexpr size_t kDatagramCapacity = 65536;
// Answers wait in the socket's buffer from one poll to the next: room for a thousand of them.
constexpr int kReceiveBuffer = 1 << 20;

struct PduDeleter {
    void operator()(snmp_pdu* pdu) const { snmp_free_pdu(pdu); }
};
using PduPtr = std::unique_ptr<snmp_pdu, PduDeleter>;

}  // namespace

ProbeWatch::ProbeWatch() {
    // Ids start at a random point, so that an answer meant for another program's request is not taken.
    std::random_device seed;
    lastRequestId_ = std::uniform_int_distribution<long>(1, kLastRequestId / 2)(seed);
}

ProbeWatch::~ProbeWatch() {
    if (socket_ >= 0) ::close(socket_);
}

// After a failure `socket_` stays -1, so the next Send tries again.
bool ProbeWatch::Open() {
    if (socket_ >= 0) return true;
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0) return false;
    const int size = kReceiveBuffer;
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);  // the system's limit may cut it
    datagram_.resize(kDatagramCapacity);
    return true;
}

void ProbeWatch::NewRound() {
    ++round_;
    // In round 5 the probes of round 4 stay (4 + 1 is not below 5) and those of round 3 go.
    std::erase_if(pending_, [this](const auto& entry) { return entry.second.round + 1 < round_; });
}

bool ProbeWatch::Send(int id, const std::string& address, const std::string& community) {
    const std::optional<UnitEndpoint> endpoint = ParseUnitAddress(address);
    if (!endpoint || !Open()) return false;
    RequireSnmpLibrary();
    static const std::vector<oid> upTime = [] {
        oid parsed[MAX_OID_LEN];
        size_t length = MAX_OID_LEN;
        snmp_parse_oid(kUpTimeOid, parsed, &length);
        return std::vector<oid>(parsed, parsed + length);
    }();
    Pending probe;
    probe.unit = id;
    probe.round = round_;
    probe.peer.sin_family = AF_INET;
    probe.peer.sin_port = htons(endpoint->port);
    if (::inet_pton(AF_INET, endpoint->host.c_str(), &probe.peer.sin_addr) != 1) return false;
    do {
        lastRequestId_ = lastRequestId_ >= kLastRequestId ? 1 : lastRequestId_ + 1;
    } while (pending_.count(lastRequestId_));
    PduPtr pdu(snmp_pdu_create(SNMP_MSG_GET));
    if (!pdu) return false;
    snmp_add_null_var(pdu.get(), upTime.data(), upTime.size());
    pdu->reqid = lastRequestId_;
    const std::string message = EncodeRequest(*pdu, community);
    if (message.empty()) return false;
    const ssize_t sent = ::sendto(socket_, message.data(), message.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&probe.peer), sizeof probe.peer);
    // A full buffer loses the probe as the network might: the next poll sends another.
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) return false;
    pending_.emplace(lastRequestId_, probe);
    return true;
}

std::vector<int> ProbeWatch::TakeAnswered() {
    Drain();
    std::vector<int> answered(answered_.begin(), answered_.end());
    answered_.clear();
    return answered;
}

void ProbeWatch::AwaitAnswers(std::chrono::steady_clock::time_point until) {
    while (socket_ >= 0) {
        Drain();
        const bool waiting = std::any_of(pending_.begin(), pending_.end(),
                                         [this](const auto& entry) { return entry.second.round == round_; });
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (!waiting || left.count() <= 0) return;
        pollfd ready{socket_, POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(left.count()));  // interrupted or not: the clock decides
    }
}

void ProbeWatch::Drain() {
    while (socket_ >= 0) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(socket_, datagram_.data(), datagram_.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) {
            if (errno == EINTR) continue;
            break;  // drained (or the error report of a probe that found no one: nothing to take)
        }
        PduPtr pdu(DecodeMessage(datagram_.data(), static_cast<size_t>(got)));
        if (!pdu || pdu->command != SNMP_MSG_RESPONSE) continue;
        const auto probe = pending_.find(pdu->reqid);
        if (probe == pending_.end()) continue;
        const sockaddr_in& peer = probe->second.peer;
        if (from.sin_addr.s_addr != peer.sin_addr.s_addr || from.sin_port != peer.sin_port) continue;
        answered_.insert(probe->second.unit);
        pending_.erase(probe);
    }
}

void ProbeWatch::Forget(int id) {
    std::erase_if(pending_, [id](const auto& entry) { return entry.second.unit == id; });
    answered_.erase(id);
}

}  // namespace kestal
