#pragma once
// The diagnostic log: text files "log_N.log" in the station's data folder, begun anew at every start,
// continued in the next file at 10 MiB and at midnight, lines "[time stamp]: message", only records
// of severity warning or higher, each written to the file as it is made. Objects that report own a DiagLogger and write with DIAG_LOG.
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_logger.hpp>
#include <boost/log/trivial.hpp>
#include <string>

namespace kestal {

using DiagLogger = boost::log::sources::severity_logger_mt<boost::log::trivial::severity_level>;

// Adds the file sink, sets the warning filter and registers the common attributes. Called once per
// process. Reports nothing: when the file cannot be created the records are lost.
void SetUpDiagLog(const std::string& dataFolder);

// Drops every record: for a process that must write nothing at all.
void TurnOffDiagLog();

}  // namespace kestal

// DIAG_LOG(logger, warning) << "10.0.0.5" << " SFP get ERROR";
#define DIAG_LOG(logger, severity) BOOST_LOG_SEV(logger, ::boost::log::trivial::severity)
