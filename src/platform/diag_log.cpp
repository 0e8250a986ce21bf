#include "platform/diag_log.h"

#include <boost/log/attributes/clock.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/support/date_time.hpp>
#include <boost/log/utility/exception_handler.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>
#include <boost/log/utility/setup/file.hpp>

namespace kestal {

namespace logging = boost::log;
namespace expr = boost::log::expressions;

void SetUpDiagLog(const std::string& dataFolder) {
    auto sink = logging::add_file_log(
        logging::keywords::file_name = dataFolder + "/log_%N.log",
        logging::keywords::rotation_size = 10 * 1024 * 1024,
        // Each record reaches the file as it is made: a station that crashes or is killed keeps its log.
        logging::keywords::auto_flush = true,
        logging::keywords::time_based_rotation =
            logging::sinks::file::rotation_at_time_point(0, 0, 0),
        logging::keywords::format =
            (expr::stream << "["
                          << expr::format_date_time<boost::posix_time::ptime>(
                                 "TimeStamp", "%Y-%m-%d %H:%M:%S.%f")
                          << "]: " << expr::smessage));
    // The file is opened at the first record. When it cannot be (no folder, no write access) the
    // backend throws from inside the logging statement; the record is to be lost instead, without
    // disturbing the SNMP or database work that made it.
    sink->set_exception_handler(logging::make_exception_suppressor());
    logging::core::get()->set_filter(logging::trivial::severity >= logging::trivial::warning);
    logging::add_common_attributes();
}

void TurnOffDiagLog() { logging::core::get()->set_logging_enabled(false); }

}  // namespace kestal
