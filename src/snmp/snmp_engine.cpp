#include "snmp/snmp_engine.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <mutex>
#include <queue>
#include <random>
#include <unordered_map>

#include "snmp/fiber.h"
#include "snmp/snmp_library.h"
#include "snmp/snmp_message.h"
#include "snmp/snmp_request.h"
#include "model/unit_address.h"

namespace kestal {

namespace {

using Clock = std::chrono::steady_clock;

// Jobs that share one socket. Their answers queue in the socket's receive buffer between two turns
// of the loop; this many fit in the kernel's default buffer with room to spare.
constexpr size_t kSlotsPerSocket = 64;
// Datagrams taken from one socket in one turn, so that one busy socket does not starve the others.
constexpr int kReadsPerTurn = 256;
// The largest datagram UDP carries: an answer is never cut short by the buffer.
constexpr size_t kDatagramCapacity = 65536;
// The largest request id the engine gives out; ids are positive 32-bit integers on the wire.
constexpr long kLastRequestId = 0x7FFFFFFF;

struct PduDeleter {
    void operator()(snmp_pdu* pdu) const { snmp_free_pdu(pdu); }
};
using PduPtr = std::unique_ptr<snmp_pdu, PduDeleter>;

// A job's one request under way: the encoded message, sent again unchanged for every try (so a late
// answer to an earlier try still counts, as with the library's own retries), and what came back.
struct Exchange {
    long requestId = 0;
    sockaddr_in peer{};
    std::string message;
    int triesLeft = 0;
    std::chrono::microseconds timeout{0};
    bool done = false;
    int status = kSnmpStatusSuccess;
    PduPtr response;
};

// Fibers whose jobs have ended, kept for the next run: a stack's pages are taken once, not at every
// run (a poll makes several), and the pool never holds more than the largest run had under way.
class FiberPool {
public:
    std::unique_ptr<Fiber> Take(std::function<void()> body) {
        std::unique_lock lock(mutex_);
        if (idle_.empty()) {
            lock.unlock();
            return std::make_unique<Fiber>(std::move(body));
        }
        std::unique_ptr<Fiber> fiber = std::move(idle_.back());
        idle_.pop_back();
        lock.unlock();
        fiber->Restart(std::move(body));
        return fiber;
    }
    // Only fibers that have ended come back.
    void Give(std::unique_ptr<Fiber> fiber) {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(fiber));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Fiber>> idle_;
};

FiberPool& Fibers() {
    static FiberPool* pool = new FiberPool;  // lives as long as the process: jobs of any thread use it
    return *pool;
}

bool SamePeer(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// One run of the engine: the fibers under way and the loop that serves their requests, and the asker
// its jobs are handed. The jobs' requests go out on a few shared UDP sockets (one per kSlotsPerSocket
// jobs), watched with one epoll descriptor; an answer finds its job by request id and must come from
// the address and port the request went to. The tries' timeouts are kept in a heap, so each turn of
// the loop costs what arrived and what fell due, not the number of units waiting.
class RequestLoop final : public SnmpAsker {
public:
    RequestLoop(size_t count, size_t bound, const std::function<void(size_t, SnmpAsker&)>& job)
        : count_(count), job_(job), slots_(std::min(count, bound)) {}
    ~RequestLoop() override {
        // A fiber is given back only when it ended: a suspended one still has objects on its stack.
        for (Slot& slot : slots_)
            if (slot.fiber && slot.fiber->Ended()) Fibers().Give(std::move(slot.fiber));
        for (const int socket : sockets_) ::close(socket);
        if (epoll_ >= 0) ::close(epoll_);
    }
    RequestLoop(const RequestLoop&) = delete;
    RequestLoop& operator=(const RequestLoop&) = delete;

    void Go();
    const SnmpCounts& Counts() const { return counts_; }
    // Sends the request of the job that runs now and suspends the job until the request ended.
    std::unique_ptr<SnmpRequest> Ask(const std::vector<std::string>& oids, int pduType,
                                     const std::string& address, const std::string& community,
                                     std::chrono::microseconds timeout, int retries) override;

private:
    struct Slot {
        std::unique_ptr<Fiber> fiber;
        Exchange exchange;
        bool waiting = false;
        uint64_t generation = 0;  // counts the tries sent: tells a current deadline from a stale one
    };
    struct Deadline {
        Clock::time_point due;
        size_t slot;
        uint64_t generation;
        bool operator>(const Deadline& other) const { return due > other.due; }
    };

    // Opens the shared sockets and their watch; false when the system refuses.
    bool OpenSockets();
    // Starts the next job in the slot, and goes on starting jobs there while they end without asking.
    void Fill(Slot& slot);
    // Resumes the slot's fiber; when it ends, the slot takes the next job.
    void Continue(Slot& slot);
    // Runs the slot's fiber until it asks or ends; true when it ended (its failure is kept).
    bool Resume(Slot& slot);
    // Sends a try of the slot's request and keeps its deadline; false when it could not be sent.
    bool Send(Slot& slot);
    // Ends the slot's request with this status (and the answer, if any).
    void Finish(Slot& slot, int status, PduPtr response);
    // Waits for answers or the next deadline, takes them in, and resumes every job whose request ended.
    void Serve();
    // Takes in what arrived on the socket; slots whose request ended go to `ended`.
    void Receive(int socket, std::vector<Slot*>& ended);
    // The deadline of the slot's current try has passed: a new try, or the request's end.
    void TimeOut(Slot& slot);
    size_t IndexOf(const Slot& slot) const { return static_cast<size_t>(&slot - slots_.data()); }
    int SocketOf(const Slot& slot) const { return sockets_[IndexOf(slot) / kSlotsPerSocket]; }
    long NextRequestId();

    size_t count_;
    const std::function<void(size_t, SnmpAsker&)>& job_;
    std::vector<Slot> slots_;
    size_t next_ = 0;
    size_t waiting_ = 0;
    Slot* running_ = nullptr;
    std::exception_ptr failure_;
    int epoll_ = -1;
    std::vector<int> sockets_;
    std::unordered_map<long, size_t> pending_;  // request id -> slot waiting for its answer
    long lastRequestId_ = 0;
    std::vector<unsigned char> datagram_;
    std::priority_queue<Deadline, std::vector<Deadline>, std::greater<>> deadlines_;
    SnmpCounts counts_;
};

void RequestLoop::Go() {
    if (!OpenSockets()) {
        for (const int socket : sockets_) ::close(socket);
        sockets_.clear();  // every request fails at once, as a session that cannot open
    }
    // Ids start at a random point, so that a late answer to an earlier run cannot pass for a new one.
    std::random_device seed;
    lastRequestId_ = std::uniform_int_distribution<long>(1, kLastRequestId / 2)(seed);
    datagram_.resize(kDatagramCapacity);
    for (Slot& slot : slots_) Fill(slot);
    while (waiting_ > 0) Serve();
    if (failure_) std::rethrow_exception(failure_);
}

bool RequestLoop::OpenSockets() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) return false;
    const size_t wanted = (slots_.size() + kSlotsPerSocket - 1) / kSlotsPerSocket;
    for (size_t i = 0; i < wanted; ++i) {
        const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket < 0) return false;
        sockets_.push_back(socket);
        epoll_event watch{};
        watch.events = EPOLLIN;
        watch.data.fd = socket;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &watch) != 0) return false;
    }
    return true;
}

long RequestLoop::NextRequestId() {
    do {
        lastRequestId_ = lastRequestId_ >= kLastRequestId ? 1 : lastRequestId_ + 1;
    } while (pending_.count(lastRequestId_));
    return lastRequestId_;
}

void RequestLoop::Fill(Slot& slot) {
    while (next_ < count_ && !failure_) {
        const size_t index = next_++;
        auto body = [this, index] { job_(index, *this); };
        if (slot.fiber) {
            slot.fiber->Restart(body);
        } else {
            slot.fiber = Fibers().Take(body);
        }
        if (!Resume(slot)) return;  // it waits for an answer
    }
}

void RequestLoop::Continue(Slot& slot) {
    if (Resume(slot)) Fill(slot);
}

bool RequestLoop::Resume(Slot& slot) {
    running_ = &slot;
    slot.fiber->Resume();
    running_ = nullptr;
    if (!slot.fiber->Ended()) return false;
    if (slot.fiber->Failure() && !failure_) failure_ = slot.fiber->Failure();
    return true;
}

bool RequestLoop::Send(Slot& slot) {
    const Exchange& exchange = slot.exchange;
    const ssize_t sent = ::sendto(SocketOf(slot), exchange.message.data(), exchange.message.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&exchange.peer), sizeof exchange.peer);
    // A full buffer loses the datagram as the network might: the try's timeout sends it again.
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) return false;
    deadlines_.push(Deadline{Clock::now() + exchange.timeout, IndexOf(slot), ++slot.generation});
    return true;
}

void RequestLoop::Finish(Slot& slot, int status, PduPtr response) {
    pending_.erase(slot.exchange.requestId);
    slot.exchange.done = true;
    slot.exchange.status = status;
    slot.exchange.response = std::move(response);
}

void RequestLoop::TimeOut(Slot& slot) {
    Exchange& exchange = slot.exchange;
    if (exchange.triesLeft == 0) {
        ++counts_.timeouts;
        Finish(slot, kSnmpStatusTimeout, nullptr);
        return;
    }
    --exchange.triesLeft;
    if (!Send(slot)) {
        Finish(slot, kSnmpStatusError, nullptr);
        return;
    }
    ++counts_.retries;
}

void RequestLoop::Receive(int socket, std::vector<Slot*>& ended) {
    for (int i = 0; i < kReadsPerTurn; ++i) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(socket, datagram_.data(), datagram_.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) return;  // drained (or an error report of an earlier datagram: nothing to take)
        PduPtr pdu(DecodeMessage(datagram_.data(), static_cast<size_t>(got)));
        if (!pdu) continue;
        const auto waiting = pending_.find(pdu->reqid);
        if (waiting == pending_.end()) continue;  // late, or not ours
        Slot& slot = slots_[waiting->second];
        if (!SamePeer(from, slot.exchange.peer)) continue;  // another sender using the id
        if (pdu->command == SNMP_MSG_RESPONSE) {
            Finish(slot, kSnmpStatusSuccess, std::move(pdu));
        } else if (pdu->command == SNMP_MSG_REPORT) {
            Finish(slot, kSnmpStatusError, nullptr);
        } else {
            continue;  // not an answer at all
        }
        ended.push_back(&slot);
    }
}

void RequestLoop::Serve() {
    while (!deadlines_.empty()) {
        const Deadline& first = deadlines_.top();
        const Slot& slot = slots_[first.slot];
        if (slot.waiting && !slot.exchange.done && first.generation == slot.generation) break;
        deadlines_.pop();  // stale: that try was answered or followed by another
    }
    int waitMs = 60000;
    if (!deadlines_.empty()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadlines_.top().due - Clock::now());
        waitMs = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, 60000));
    }
    std::vector<Slot*> ended;
    epoll_event events[64];
    const int ready = ::epoll_wait(epoll_, events, std::size(events), waitMs);
    for (int i = 0; i < ready; ++i) Receive(events[i].data.fd, ended);
    const auto now = Clock::now();
    while (!deadlines_.empty() && deadlines_.top().due <= now) {
        const Deadline due = deadlines_.top();
        deadlines_.pop();
        Slot& slot = slots_[due.slot];
        if (!slot.waiting || slot.exchange.done || due.generation != slot.generation) continue;
        TimeOut(slot);
        if (slot.exchange.done) ended.push_back(&slot);
    }
    for (Slot* slot : ended) {
        slot->waiting = false;
        --waiting_;
        Continue(*slot);
    }
}

std::unique_ptr<SnmpRequest> RequestLoop::Ask(const std::vector<std::string>& oids, int pduType,
                                            const std::string& address, const std::string& community,
                                            std::chrono::microseconds timeout, int retries) {
    // An OID that does not parse, or an address that breaks the unit address rule, fails without traffic.
    std::vector<std::vector<oid>> names;
    for (const std::string& text : oids) {
        oid parsed[MAX_OID_LEN];
        size_t length = MAX_OID_LEN;
        if (!snmp_parse_oid(text.c_str(), parsed, &length))
            return std::make_unique<SnmpRequest>(oids, pduType, address, nullptr);  // logs the OID
        names.emplace_back(parsed, parsed + length);
    }
    const auto failed = [&] { return std::make_unique<SnmpRequest>(oids, pduType, address, nullptr, kSnmpStatusError); };
    const std::optional<UnitEndpoint> endpoint = ParseUnitAddress(address);
    // Outside the run's jobs there is no job to set aside: the asker does not serve such a call.
    if (!endpoint || sockets_.empty() || !running_) return failed();

    Slot& slot = *running_;
    slot.exchange = Exchange{};
    Exchange& exchange = slot.exchange;
    exchange.peer.sin_family = AF_INET;
    exchange.peer.sin_port = htons(endpoint->port);
    ::inet_pton(AF_INET, endpoint->host.c_str(), &exchange.peer.sin_addr);
    exchange.requestId = NextRequestId();
    {
        PduPtr pdu(snmp_pdu_create(pduType));
        if (!pdu) return failed();
        for (const std::vector<oid>& name : names) snmp_add_null_var(pdu.get(), name.data(), name.size());
        pdu->reqid = exchange.requestId;
        exchange.message = EncodeRequest(*pdu, community);
    }
    if (exchange.message.empty()) return failed();
    exchange.triesLeft = std::max(retries, 0);
    exchange.timeout = timeout;
    if (!Send(slot)) return failed();
    ++counts_.requests;
    pending_.emplace(exchange.requestId, IndexOf(slot));
    slot.waiting = true;
    ++waiting_;
    slot.fiber->Suspend();  // back here once the answer or the last timeout is in

    const int status = exchange.status;
    snmp_pdu* response = status == kSnmpStatusSuccess ? exchange.response.release() : nullptr;
    slot.exchange = Exchange{};
    return std::make_unique<SnmpRequest>(std::move(names), pduType, address, response,
                                         status == kSnmpStatusSuccess ? kSnmpStatusError : status);
}

}  // namespace

SnmpEngine::SnmpEngine(int bound) : bound_(std::max(bound, 1)) {}

SnmpCounts SnmpEngine::Run(size_t count, const std::function<void(size_t, SnmpAsker&)>& job) {
    RequireSnmpLibrary();
    RequestLoop run(count, static_cast<size_t>(bound_), job);
    run.Go();
    return run.Counts();
}

}  // namespace kestal
