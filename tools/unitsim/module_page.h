#pragma once
// The raw digital-diagnostics page of one optical module (two-wire address A2h layout, externally
// calibrated): calibration constants at bytes 56-91, the checksum of bytes 0-94 at byte 95, the raw
// measurements at bytes 96-105. Built from physical values so that a correct decoder gets them back
// (to the page's resolution), or deliberately damaged (wrong checksum, cut short).
#include <cstddef>
#include <optional>
#include <string>

namespace kestal::unitsim {

struct ModuleValues {
    // Measurements: degrees Celsius, volts, milliamperes, milliwatts.
    double temperature = 25.0;
    double voltage = 3.3;
    double bias = 6.0;
    double txPower = 0.5;
    double rxPower = 0.1;

    // Calibration: slopes are unsigned 8.8 fixed point, offsets signed 16-bit.
    double temperatureSlope = 1.0, voltageSlope = 1.0, biasSlope = 1.0, txSlope = 1.0;
    int temperatureOffset = 0, voltageOffset = 0, biasOffset = 0, txOffset = 0;
    // Receive-power polynomial coefficients C4..C0 (binary32). The raw receive power is derived from
    // rxPower when the polynomial is linear (C4 = C3 = C2 = 0, C1 != 0); otherwise rxRaw must be given.
    float rxCoefficients[5] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    std::optional<unsigned> rxRaw;

    bool badChecksum = false;
    size_t length = 128;  // bytes sent; below 106 the page is too short to decode
};

struct ModulePage {
    std::string bytes;
    std::string error;  // why the values cannot be encoded (a value out of the field's range)
};

ModulePage BuildModulePage(const ModuleValues& values);

}  // namespace kestal::unitsim
