#pragma once
// Records the diagnostic log records made while a LogCapture lives, whatever their severity (the
// station's file filter is not installed in tests), so a test can check the exact lines made.
#include <boost/log/trivial.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestal::testing {

struct LogLine {
    boost::log::trivial::severity_level severity;
    std::string message;
    bool operator==(const LogLine&) const = default;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    // The messages of the lines of at least this severity.
    std::vector<std::string> Messages(boost::log::trivial::severity_level atLeast =
                                          boost::log::trivial::trace) const;

    struct Store {
        mutable std::mutex mutex;
        std::vector<LogLine> lines;
    };

private:
    std::shared_ptr<Store> store_;
    std::shared_ptr<void> sink_;
};

std::ostream& operator<<(std::ostream& out, const LogLine& line);

}  // namespace kestal::testing
