#pragma once
// RRDtool's error text. The library keeps the text of a failed call (per thread) until it is cleared,
// and a text left behind would be read as the error of the next call: every library call of the store
// is followed by TakeRrdError, whether it failed or not.
#include <boost/log/trivial.hpp>
#include <string>

#include "platform/diag_log.h"

namespace kestal {

// Reads the error text of the library's last call, writes it (when there is one) to `log` with
// `severity`, clears it and returns it; empty when the call left none.
std::string TakeRrdError(DiagLogger& log,
                         boost::log::trivial::severity_level severity = boost::log::trivial::warning);

}  // namespace kestal
