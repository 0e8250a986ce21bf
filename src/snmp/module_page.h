#pragma once
// The digital-diagnostics page of an optical module (two-wire address A2h, externally calibrated
// values), as a unit returns it in one octet string: decoded into the five measurements the station
// stores. Failure values: five times 0.0 when the request failed (logged as " SFP get ERROR"), five
// times -1.0 when the page is not an octet string of at least 106 bytes or fails its checksum.
#include <array>
#include <optional>
#include <span>

namespace kestal {

class SnmpRequest;

// Temperature (°C), supply voltage (V), bias current (mA), transmit power (mW), receive power (mW).
using ModuleReadings = std::array<double, 5>;

// The five values of a page, or none when it is shorter than 106 bytes or fails its checksum.
std::optional<ModuleReadings> DecodePage(std::span<const unsigned char> page);

// Decodes the first binding of a finished GET of one module page; writes one line to its log.
ModuleReadings DecodeModulePage(SnmpRequest& request);

}  // namespace kestal
