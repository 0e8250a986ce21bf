/*
 * Encodes physical readings into the bytes of an optical module's diagnostics page by running the
 * decoder's arithmetic backwards. BuildModulePage writes the calibration constants and the raw
 * readings derived from them, then the receive-power coefficients and reading, then the checksum,
 * and last brings the page to the requested length. The helpers return nullopt for a number its
 * field cannot hold; BuildModulePage turns that into a message and leaves the bytes empty.
 */
#include "module_page.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace kestal::unitsim {
namespace {

constexpr size_t kDecodedLength = 106;

void PutU16(std::string& page, size_t at, unsigned value) {
    page[at] = static_cast<char>((value >> 8) & 0xFF);
    page[at + 1] = static_cast<char>(value & 0xFF);
}

void PutFloat(std::string& page, size_t at, float value) {
    uint32_t bits = std::bit_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) page[at + i] = static_cast<char>((bits >> (24 - 8 * i)) & 0xFF);
}

// An 8.8 slope as it is stored, or nullopt when it does not fit.
std::optional<unsigned> EncodeSlope(double slope) {
    double scaled = std::round(slope * 256.0);
    // Written as a negated range test so that NaN is refused too. A slope of 1.5 becomes 384
    // (0x0180), and 65535 / 256 gives the upper limit of 255.996.
    if (!(scaled >= 0.0 && scaled <= 65535.0)) return std::nullopt;
    return static_cast<unsigned>(scaled);
}

// The raw reading r with (slope * r + offset) / scale == value, rounded; nullopt outside [lo, hi].
std::optional<long> RawFor(double value, double scale, unsigned slopeBits, int offset, long lo, long hi) {
    // Divides by the rounded slope the page will carry, not the one asked for, so that decoding
    // returns the value. With slope bits 256, offset 0 and scale 256, 25.0 degrees give raw 6400.
    double slope = slopeBits / 256.0;
    if (slope == 0.0) return std::nullopt;
    double raw = std::round((value * scale - offset) / slope);
    if (!(raw >= lo && raw <= hi)) return std::nullopt;
    return static_cast<long>(raw);
}

}  // namespace

ModulePage BuildModulePage(const ModuleValues& values) {
    ModulePage result;
    // Has room for the fixed offsets below even when a shorter page is asked for; the cut comes at
    // the end.
    std::string page(std::max(values.length, kDecodedLength), '\0');

    struct Linear {
        const char* name;
        double value, scale, slope;
        int offset;
        size_t slopeAt, rawAt;
        long lo, hi;
    };
    const Linear fields[] = {
        {"temp", values.temperature, 256.0, values.temperatureSlope, values.temperatureOffset, 84, 96, -32768, 32767},
        {"vcc", values.voltage, 10000.0, values.voltageSlope, values.voltageOffset, 88, 98, 0, 65535},
        {"bias", values.bias, 500.0, values.biasSlope, values.biasOffset, 76, 100, 0, 65535},
        {"tx", values.txPower, 10000.0, values.txSlope, values.txOffset, 80, 102, 0, 65535},
    };
    for (const Linear& f : fields) {
        std::optional<unsigned> slope = EncodeSlope(f.slope);
        if (!slope) {
            result.error = std::string(f.name) + " slope out of range (0 to 255.996)";
            return result;
        }
        if (f.offset < -32768 || f.offset > 32767) {
            result.error = std::string(f.name) + " offset out of range (-32768 to 32767)";
            return result;
        }
        std::optional<long> raw = RawFor(f.value, f.scale, *slope, f.offset, f.lo, f.hi);
        if (!raw) {
            result.error = std::string(f.name) + " value cannot be represented with this calibration";
            return result;
        }
        PutU16(page, f.slopeAt, *slope);
        PutU16(page, f.slopeAt + 2, static_cast<unsigned>(f.offset) & 0xFFFF);
        PutU16(page, f.rawAt, static_cast<unsigned long>(*raw) & 0xFFFF);
    }

    const float* c = values.rxCoefficients;  // C4, C3, C2, C1, C0
    for (int i = 0; i < 5; ++i) PutFloat(page, 56 + 4 * i, c[i]);
    long rxRaw = 0;
    if (values.rxRaw) {
        if (*values.rxRaw > 65535) {
            result.error = "rx_raw out of range (0 to 65535)";
            return result;
        }
        rxRaw = static_cast<long>(*values.rxRaw);
    } else {
        // Only the linear form can be inverted by one division, and C1 must not be zero for it.
        // With the default coefficients 0.1 mW gives raw 1000.
        if (c[0] != 0.0f || c[1] != 0.0f || c[2] != 0.0f || c[3] == 0.0f) {
            result.error = "rx needs rx_raw when the receive-power polynomial is not linear";
            return result;
        }
        double raw = std::round((values.rxPower * 10000.0 - c[4]) / c[3]);
        if (!(raw >= 0.0 && raw <= 65535.0)) {
            result.error = "rx value cannot be represented with these coefficients";
            return result;
        }
        rxRaw = static_cast<long>(raw);
    }
    PutU16(page, 104, static_cast<unsigned>(rxRaw));

    unsigned sum = 0;
    // Bytes from 96 on, the raw readings, are not covered by the sum. Adding 1 modulo 256 is
    // enough to make it wrong.
    for (size_t i = 0; i < 95; ++i) sum += static_cast<unsigned char>(page[i]);
    page[95] = static_cast<char>((sum + (values.badChecksum ? 1 : 0)) & 0xFF);

    page.resize(values.length);
    result.bytes = std::move(page);
    return result;
}

}  // namespace kestal::unitsim
