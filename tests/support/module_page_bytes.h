#pragma once
// An optical module's diagnostics page (A2h layout, external calibration) built field by field for
// tests: big-endian 16-bit fields, IEEE 754 binary32 coefficients, the checksum at byte 95.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace kestal::testing {

struct ModulePageBytes {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(128, 0);

    ModulePageBytes& U16(size_t at, unsigned value) {
        bytes[at] = static_cast<unsigned char>(value >> 8);
        bytes[at + 1] = static_cast<unsigned char>(value);
        return *this;
    }
    ModulePageBytes& S16(size_t at, int value) { return U16(at, static_cast<uint16_t>(value)); }
    ModulePageBytes& Float(size_t at, float value) {
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        U16(at, bits >> 16);
        return U16(at + 2, bits & 0xFFFF);
    }
    // All four slopes 1.0, offsets 0, receive coefficient C1 = 1, others 0.
    static ModulePageBytes Unit() {
        ModulePageBytes page;
        for (size_t slope : {76, 80, 84, 88}) page.bytes[slope] = 1;
        page.Float(68, 1.0f);
        return page;
    }
    ModulePageBytes& Seal() {
        unsigned sum = 0;
        for (size_t i = 0; i < 95; ++i) sum += bytes[i];
        bytes[95] = static_cast<unsigned char>(sum);
        return *this;
    }
    std::string Hex() const {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (unsigned char b : bytes) {
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        return text;
    }
};

}  // namespace kestal::testing
