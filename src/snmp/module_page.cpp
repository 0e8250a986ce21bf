/*
 * Turns the raw diagnostics bytes of an optical module into five calibrated doubles.
 * DecodeModulePage takes the first answer of a request and passes its bytes to DecodePage, which
 * checks length and checksum before Decode reads fixed offsets, high byte first. The small readers
 * check no bounds themselves and rely on that order.
 */
#include "snmp/module_page.h"

#include <bit>
#include <cstdint>

#include "snmp/snmp_request.h"

namespace kestal {

namespace {

constexpr size_t kPageSize = 106;  // through the raw receive power, bytes 104-105
constexpr size_t kChecksumByte = 95;

using Page = std::span<const unsigned char>;

unsigned Unsigned16(Page page, size_t at) { return (unsigned(page[at]) << 8) | page[at + 1]; }

// The cast brings the sign back: bytes FF 00 are 65280 unsigned and -256 here.
int Signed16(Page page, size_t at) { return static_cast<int16_t>(Unsigned16(page, at)); }

// Unsigned fixed point: integer part, then 1/256 parts.
double Slope(Page page, size_t at) { return page[at] + page[at + 1] / 256.0; }

double Binary32(Page page, size_t at) {
    // Each byte is widened before the shift: 0x80 or more moved up 24 bits would not fit an int.
    const uint32_t bits = (uint32_t(page[at]) << 24) | (uint32_t(page[at + 1]) << 16) |
                          (uint32_t(page[at + 2]) << 8) | page[at + 3];
    return std::bit_cast<float>(bits);
}

// Covers bytes 0 to 94 only; the raw readings from byte 96 on lie outside the sum.
bool ChecksumMatches(Page page) {
    unsigned sum = 0;
    for (size_t i = 0; i < kChecksumByte; ++i) sum += page[i];
    return (sum & 0xFF) == page[kChecksumByte];
}

// Calibrated value of an unsigned raw field: (raw * slope + offset).
double Calibrated(Page page, size_t raw, size_t slope, size_t offset) {
    return Unsigned16(page, raw) * Slope(page, slope) + Signed16(page, offset);
}

ModuleReadings Decode(Page page) {
    // With slope bytes 01 00 and offset 0, a raw 0x1980 is 6528, and 6528 / 256 gives 25.5 °C.
    const double temperature = (Slope(page, 84) * Signed16(page, 96) + Signed16(page, 86)) / 256.0;
    const double voltage = Calibrated(page, 98, 88, 90) / 10000.0;
    const double bias = Calibrated(page, 100, 76, 78) / 500.0;
    const double transmit = Calibrated(page, 102, 80, 82) / 10000.0;
    // A polynomial of the fourth degree in r, its highest coefficient at byte 56 and its constant
    // at 72. With the factor of r at 1 and the others at 0, a raw 5000 gives 0.5 mW.
    const double r = Unsigned16(page, 104);
    const double receive = (Binary32(page, 56) * r * r * r * r + Binary32(page, 60) * r * r * r +
                            Binary32(page, 64) * r * r + Binary32(page, 68) * r + Binary32(page, 72)) /
                           10000.0;
    return {temperature, voltage, bias, transmit, receive};
}

}  // namespace

std::optional<ModuleReadings> DecodePage(std::span<const unsigned char> page) {
    if (page.size() < kPageSize || !ChecksumMatches(page)) return std::nullopt;
    return Decode(page);
}

ModuleReadings DecodeModulePage(SnmpRequest& request) {
    if (request.Failed()) {
        DIAG_LOG(request.Log(), warning) << request.Address() << " SFP get ERROR";
        return {0.0, 0.0, 0.0, 0.0, 0.0};
    }
    const SnmpBinding* binding = request.Answer(0);
    const std::optional<ModuleReadings> readings =
        binding ? DecodePage(binding->bytes) : std::nullopt;
    if (!readings) return {-1.0, -1.0, -1.0, -1.0, -1.0};
    DIAG_LOG(request.Log(), trace) << request.Address() << " SFP get OK";
    return *readings;
}

}  // namespace kestal
