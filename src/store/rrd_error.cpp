/*
 * Copies the library's error text before clearing it, logs it unless empty and hands the copy to
 * the caller.
 */
#include "store/rrd_error.h"

#include <rrd.h>

namespace kestal {

std::string TakeRrdError(DiagLogger& log, boost::log::trivial::severity_level severity) {
    const char* error = rrd_get_error();
    std::string text = error ? error : "";
    rrd_clear_error();
    if (!text.empty()) BOOST_LOG_SEV(log, severity) << text;
    return text;
}

}  // namespace kestal
