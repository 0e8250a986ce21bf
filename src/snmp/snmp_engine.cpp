#include "snmp/snmp_engine.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>

#include <sys/epoll.h>
#include <unistd.h>
#include <sys/resource.h>

#include <algorithm>
#include <queue>
#include <exception>
#include <optional>

#include "snmp/fiber.h"
#include "snmp/snmp_library.h"
#include "snmp/snmp_request.h"
#include "snmp/unit_address.h"

namespace kestal {

namespace {

using Clock = std::chrono::steady_clock;

// Descriptors kept free for everything else the process opens (files, the log, databases).
constexpr rlim_t kSpareDescriptors = 128;

// A job's one request under way: its own session, the tries left, and what came back. The engine
// makes the tries itself (the session has no retries of its own), each waiting `timeout`, as many as
// the blocking exchange makes; every try carries the same request id, so a late answer to an earlier
// try still counts.
struct Exchange {
    void* session = nullptr;
    int socket = -1;
    snmp_pdu* request = nullptr;  // kept for the next try
    int triesLeft = 0;
    Clock::time_point nextCheck;  // when the current try's timeout is due
    std::chrono::microseconds timeout{0};
    bool done = false;
    int status = kSnmpStatusSuccess;
    snmp_pdu* response = nullptr;
};

// The library's answer to a request sent with snmp_sess_async_send, taken as the blocking exchange
// takes it.
int OnAnswer(int operation, netsnmp_session*, int, netsnmp_pdu* pdu, void* magic) {
    auto* exchange = static_cast<Exchange*>(magic);
    if (operation == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu && pdu->command != SNMP_MSG_REPORT) {
        exchange->response = snmp_clone_pdu(pdu);
        exchange->status = exchange->response ? kSnmpStatusSuccess : kSnmpStatusError;
    } else if (operation == NETSNMP_CALLBACK_OP_TIMED_OUT) {
        exchange->status = kSnmpStatusTimeout;
    } else {
        exchange->status = kSnmpStatusError;
    }
    exchange->done = true;
    return 1;
}

// Sends the next try of the exchange's request; false when it could not be sent.
bool SendTry(Exchange& exchange) {
    snmp_pdu* copy = snmp_clone_pdu(exchange.request);
    if (!copy) return false;
    const int requestId = snmp_sess_async_send(exchange.session, copy, OnAnswer, &exchange);
    if (requestId == 0) {
        snmp_free_pdu(copy);
        return false;
    }
    exchange.request->reqid = requestId;
    exchange.nextCheck = Clock::now() + exchange.timeout;
    return true;
}

// When the session's next try or final timeout falls due, as the library keeps it.
Clock::time_point NextExpiry(void* session, std::chrono::microseconds fallback) {
    netsnmp_large_fd_set fds;
    netsnmp_large_fd_set_init(&fds, FD_SETSIZE);
    int count = 0;
    int block = 1;
    timeval wait{0, 0};
    snmp_sess_select_info2(session, &count, &fds, &wait, &block);
    netsnmp_large_fd_set_cleanup(&fds);
    const auto now = Clock::now();
    if (block) return now + fallback;
    return now + std::chrono::seconds(wait.tv_sec) + std::chrono::microseconds(wait.tv_usec);
}

// Lets the library read what arrived on the session's socket; the answer reaches OnAnswer.
void ReadSession(void* session, int socket) {
    netsnmp_large_fd_set fds;
    netsnmp_large_fd_set_init(&fds, socket + 1);
    NETSNMP_LARGE_FD_SET(socket, &fds);
    snmp_sess_read2(session, &fds);
    netsnmp_large_fd_set_cleanup(&fds);
}

// The bound, lowered to what the descriptor limit allows after raising the soft limit as far as needed.
int AffordableBound(int wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return wanted;
    const rlim_t need = static_cast<rlim_t>(wanted) + kSpareDescriptors;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < need) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? need : std::min(need, limit.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= need) return wanted;
    return static_cast<int>(std::max<rlim_t>(1, limit.rlim_cur > kSpareDescriptors
                                                     ? limit.rlim_cur - kSpareDescriptors
                                                     : 1));
}

// One run of the engine: the fibers under way and the loop that serves their requests. The sockets
// of the waiting requests are watched with one epoll descriptor, their timeouts kept in a heap, so
// each turn of the loop costs what arrived and what fell due, not the number of units waiting.
class EngineRun {
public:
    EngineRun(size_t count, size_t bound, const std::function<void(size_t)>& job)
        : count_(count), job_(job), slots_(std::min(count, bound)) {}
    ~EngineRun() {
        for (Slot& slot : slots_) slot.CloseSession();
        if (epoll_ >= 0) ::close(epoll_);
    }
    EngineRun(const EngineRun&) = delete;
    EngineRun& operator=(const EngineRun&) = delete;

    void Go();
    std::unique_ptr<SnmpRequest> Ask(const std::vector<std::string>& oids, int pduType,
                                     const std::string& address, const std::string& community,
                                     std::chrono::microseconds timeout, int retries);

private:
    // A job's place. Its session stays open from one request of the job to the next while they go to
    // the same unit with the same community and timeout (one socket per job), and closes when the job
    // ends.
    struct Slot {
        std::unique_ptr<Fiber> fiber;
        Exchange exchange;
        bool waiting = false;
        uint64_t generation = 0;  // counts the tries sent: tells a current deadline from a stale one
        void* session = nullptr;
        int socket = -1;
        std::string peer;  // address, community and timeout the session was opened with

        void CloseSession() {
            if (session) snmp_sess_close(session);  // closing the socket also ends its watch
            session = nullptr;
            socket = -1;
            peer.clear();
        }
    };
    // The slot's session for this peer: the open one when it fits, else a new one watched by epoll_.
    bool OpenSession(Slot& slot, const std::string& address, const std::string& community,
                     std::chrono::microseconds timeout);
    struct Deadline {
        Clock::time_point due;
        size_t slot;
        uint64_t generation;
        bool operator>(const Deadline& other) const { return due > other.due; }
    };

    // Starts the next job in the slot, and goes on starting jobs there while they end without asking.
    void Fill(Slot& slot);
    // Resumes the slot's fiber; when it ends, the slot takes the next job.
    void Continue(Slot& slot);
    // Runs the slot's fiber until it asks or ends; true when it ended (its failure is kept).
    bool Resume(Slot& slot);
    // Sends the next try of the slot's request and keeps its deadline.
    bool Send(Slot& slot);
    // Waits for answers or the next deadline, takes them in, and resumes every job whose request ended.
    void Serve();
    // The deadline of the slot's current try has passed: a new try, or the request's end.
    void TimeOut(Slot& slot);
    size_t IndexOf(const Slot& slot) const { return static_cast<size_t>(&slot - slots_.data()); }

    size_t count_;
    const std::function<void(size_t)>& job_;
    std::vector<Slot> slots_;
    size_t next_ = 0;
    size_t waiting_ = 0;
    Slot* running_ = nullptr;
    std::exception_ptr failure_;
    int epoll_ = -1;
    std::priority_queue<Deadline, std::vector<Deadline>, std::greater<>> deadlines_;
};

thread_local EngineRun* currentRun = nullptr;

void EngineRun::Go() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    for (Slot& slot : slots_) Fill(slot);
    while (waiting_ > 0) Serve();
    if (failure_) std::rethrow_exception(failure_);
}

void EngineRun::Fill(Slot& slot) {
    while (next_ < count_ && !failure_) {
        const size_t index = next_++;
        auto body = [this, index] { job_(index); };
        if (slot.fiber) {
            slot.fiber->Restart(body);
        } else {
            slot.fiber = std::make_unique<Fiber>(body);
        }
        if (!Resume(slot)) return;  // it waits for an answer
    }
}

void EngineRun::Continue(Slot& slot) {
    if (Resume(slot)) Fill(slot);
}

bool EngineRun::Resume(Slot& slot) {
    running_ = &slot;
    slot.fiber->Resume();
    running_ = nullptr;
    if (!slot.fiber->Ended()) return false;
    if (slot.fiber->Failure() && !failure_) failure_ = slot.fiber->Failure();
    slot.CloseSession();
    return true;
}

bool EngineRun::Send(Slot& slot) {
    if (!SendTry(slot.exchange)) return false;
    deadlines_.push(Deadline{slot.exchange.nextCheck, IndexOf(slot), ++slot.generation});
    return true;
}

void EngineRun::TimeOut(Slot& slot) {
    Exchange& exchange = slot.exchange;
    snmp_sess_timeout(exchange.session);  // the library gives up on this try
    if (!exchange.done) {
        exchange.nextCheck = NextExpiry(exchange.session, exchange.timeout);
        deadlines_.push(Deadline{exchange.nextCheck, IndexOf(slot), slot.generation});
    } else if (exchange.status == kSnmpStatusTimeout && exchange.triesLeft > 0) {
        --exchange.triesLeft;
        exchange.done = false;
        if (!Send(slot)) {
            exchange.done = true;
            exchange.status = kSnmpStatusError;
        }
    }
}

void EngineRun::Serve() {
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
    epoll_event events[256];
    const int ready = ::epoll_wait(epoll_, events, std::size(events), waitMs);
    for (int i = 0; i < ready; ++i) {
        Slot& slot = slots_[events[i].data.u64];
        if (!slot.waiting || slot.exchange.done) continue;
        ReadSession(slot.exchange.session, slot.exchange.socket);
        if (slot.exchange.done) ended.push_back(&slot);
    }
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

bool EngineRun::OpenSession(Slot& slot, const std::string& address, const std::string& community,
                            std::chrono::microseconds timeout) {
    std::string peer = address + '\n' + community + '\n' + std::to_string(timeout.count());
    if (slot.session && slot.peer == peer) return true;
    slot.CloseSession();

    netsnmp_session settings;
    snmp_sess_init(&settings);
    std::string name = "udp:" + address;
    settings.peername = name.data();
    settings.version = SNMP_VERSION_2c;
    std::string secret = community;
    settings.community = reinterpret_cast<u_char*>(secret.data());
    settings.community_len = secret.size();
    settings.timeout = static_cast<long>(timeout.count());
    settings.retries = 0;  // the engine makes the tries
    void* session = snmp_sess_open(&settings);  // copies the peer name and the community
    netsnmp_transport* transport = session ? snmp_sess_transport(session) : nullptr;
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.u64 = IndexOf(slot);
    if (!transport || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, transport->sock, &watch) != 0) {
        if (session) snmp_sess_close(session);
        return false;
    }
    slot.session = session;
    slot.socket = transport->sock;
    slot.peer = std::move(peer);
    return true;
}

std::unique_ptr<SnmpRequest> EngineRun::Ask(const std::vector<std::string>& oids, int pduType,
                                            const std::string& address, const std::string& community,
                                            std::chrono::microseconds timeout, int retries) {
    // What the blocking exchange refuses without traffic, it refuses here the same way.
    std::vector<std::vector<oid>> names;
    for (const std::string& text : oids) {
        oid parsed[MAX_OID_LEN];
        size_t length = MAX_OID_LEN;
        if (!snmp_parse_oid(text.c_str(), parsed, &length))
            return std::make_unique<SnmpRequest>(oids, pduType, address, nullptr);  // logs the OID
        names.emplace_back(parsed, parsed + length);
    }
    if (!ParseUnitAddress(address) || epoll_ < 0)
        return std::make_unique<SnmpRequest>(oids, pduType, address, nullptr, kSnmpStatusError);
    netsnmp_pdu* pdu = snmp_pdu_create(pduType);
    if (!pdu) return std::make_unique<SnmpRequest>(oids, pduType, address, nullptr, kSnmpStatusError);
    for (const std::vector<oid>& name : names) snmp_add_null_var(pdu, name.data(), name.size());

    Slot& slot = *running_;
    if (!OpenSession(slot, address, community, timeout)) {
        snmp_free_pdu(pdu);
        return std::make_unique<SnmpRequest>(oids, pduType, address, nullptr, kSnmpStatusError);
    }
    slot.exchange = Exchange{};
    slot.exchange.session = slot.session;
    slot.exchange.socket = slot.socket;
    slot.exchange.request = pdu;
    slot.exchange.triesLeft = std::max(retries, 0);
    slot.exchange.timeout = timeout;
    if (!Send(slot)) {
        snmp_free_pdu(pdu);
        slot.exchange = Exchange{};
        slot.CloseSession();
        return std::make_unique<SnmpRequest>(oids, pduType, address, nullptr, kSnmpStatusError);
    }
    slot.waiting = true;
    ++waiting_;
    slot.fiber->Suspend();  // back here once the answer or the last timeout is in

    snmp_free_pdu(slot.exchange.request);
    const int status = slot.exchange.status;
    snmp_pdu* response = slot.exchange.response;
    slot.exchange = Exchange{};
    if (status != kSnmpStatusSuccess && response) {
        snmp_free_pdu(response);
        response = nullptr;
    }
    return std::make_unique<SnmpRequest>(oids, pduType, address, response,
                                         status == kSnmpStatusSuccess ? kSnmpStatusError : status);
}

}  // namespace

SnmpEngine::SnmpEngine(int bound) : bound_(AffordableBound(std::max(bound, 1))) {}

void SnmpEngine::Run(size_t count, const std::function<void(size_t)>& job) {
    StartSnmpLibrary();
    EngineRun run(count, static_cast<size_t>(bound_), job);
    EngineRun* outer = std::exchange(currentRun, &run);
    try {
        run.Go();
    } catch (...) {
        currentRun = outer;
        throw;
    }
    currentRun = outer;
}

std::unique_ptr<SnmpRequest> AskUnit(const std::vector<std::string>& oids, int pduType,
                                     const std::string& address, const std::string& community,
                                     std::chrono::microseconds timeout, int retries) {
    if (currentRun) return currentRun->Ask(oids, pduType, address, community, timeout, retries);
    return std::make_unique<SnmpRequest>(oids, pduType, address, community, timeout, retries);
}

}  // namespace kestal
