/*
 * Adds a sink of its own to the process-wide Boost.Log core and keeps the severity and text of
 * each record it is fed. The sink's backend and the LogCapture share one Store, whose mutex guards
 * the lines because records may come from other threads while a test reads.
 */
#include "support/log_capture.h"

#include <boost/log/core.hpp>
#include <boost/log/expressions/message.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <ostream>

namespace kestal::testing {

namespace {

namespace logging = boost::log;

class CaptureBackend
    : public logging::sinks::basic_sink_backend<logging::sinks::synchronized_feeding> {
public:
    explicit CaptureBackend(std::shared_ptr<LogCapture::Store> store) : store_(std::move(store)) {}

    void consume(const logging::record_view& record) {
        auto severity = logging::extract<logging::trivial::severity_level>("Severity", record);
        auto message = logging::extract<std::string>("Message", record);
        // A record without a severity or a text message cannot make a LogLine and is skipped.
        if (!severity || !message) return;
        std::lock_guard lock(store_->mutex);
        store_->lines.push_back({*severity, *message});
    }

private:
    std::shared_ptr<LogCapture::Store> store_;
};

using CaptureSink = logging::sinks::synchronous_sink<CaptureBackend>;

}  // namespace

LogCapture::LogCapture() : store_(std::make_shared<Store>()) {
    auto sink = boost::make_shared<CaptureSink>(boost::make_shared<CaptureBackend>(store_));
    logging::core::get()->add_sink(sink);
    // A shared_ptr runs its deleter even when it holds null, so destroying `sink_` takes the sink
    // out of the core.
    sink_ = std::shared_ptr<void>(nullptr, [sink](void*) { logging::core::get()->remove_sink(sink); });
}

LogCapture::~LogCapture() = default;

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(store_->mutex);
    return store_->lines;
}

std::vector<std::string> LogCapture::Messages(logging::trivial::severity_level atLeast) const {
    std::vector<std::string> messages;
    // Lines() hands over a copy made under the lock, so the filtering needs no lock.
    for (const LogLine& line : Lines()) {
        if (line.severity >= atLeast) messages.push_back(line.message);
    }
    return messages;
}

std::ostream& operator<<(std::ostream& out, const LogLine& line) {
    return out << line.severity << ": " << line.message;
}

}  // namespace kestal::testing
