#include "platform/codepage.h"

#include <boost/locale/encoding.hpp>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace kestal {

namespace {

constexpr const char* kCp1251 = "windows-1251";

// Byte 0x98 is the one byte Windows-1251 leaves unassigned; the converter drops it. It stands for
// U+0098 here, as web browsers read it, so that every byte survives a read and a write.
constexpr char kUnassignedByte = '\x98';
constexpr std::string_view kUnassignedUtf8 = "\xC2\x98";

std::string ToUtf8(std::string_view text) {
    return boost::locale::conv::to_utf<char>(text.data(), text.data() + text.size(), kCp1251,
                                             boost::locale::conv::skip);
}

std::string FromUtf8(std::string_view text) {
    return boost::locale::conv::from_utf<char>(text.data(), text.data() + text.size(), kCp1251,
                                               boost::locale::conv::skip);
}

// Converts the pieces of `text` between the separators with `convert` and joins them with `replacement`.
template <typename Convert>
std::string ConvertAround(std::string_view text, std::string_view separator, std::string_view replacement,
                          Convert convert) {
    std::string out;
    for (size_t start = 0;;) {
        const size_t found = text.find(separator, start);
        out += convert(text.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start));
        if (found == std::string_view::npos) return out;
        out += replacement;
        start = found + separator.size();
    }
}

// The UTF-8 form of every byte, asked of the library once: converting text byte by byte through these
// tables costs no converter per call, which a station of ten thousand units would feel at every start.
const std::array<std::string, 256>& DecodeTable() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> decoded;
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            decoded[static_cast<size_t>(b)] = byte == kUnassignedByte ? std::string(kUnassignedUtf8)
                                                                      : ToUtf8(std::string_view(&byte, 1));
        }
        return decoded;
    }();
    return table;
}

const std::unordered_map<std::string, char>& EncodeTable() {
    static const std::unordered_map<std::string, char> table = [] {
        std::unordered_map<std::string, char> encoded;
        const std::array<std::string, 256>& decoded = DecodeTable();
        for (int b = 0; b < 256; ++b) {
            if (!decoded[static_cast<size_t>(b)].empty()) encoded.emplace(decoded[static_cast<size_t>(b)], static_cast<char>(b));
        }
        return encoded;
    }();
    return table;
}

// The length of the UTF-8 sequence that starts with `lead`; 0 for a byte that starts none.
size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view text) {
    const std::array<std::string, 256>& decoded = DecodeTable();
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) out += decoded[static_cast<unsigned char>(c)];
    return out;
}

std::string Utf8ToCp1251(std::string_view text) {
    if (!IsValidUtf8(text)) {
        // Invalid sequences are dropped as the library drops them; such text is rare.
        return ConvertAround(text, kUnassignedUtf8, std::string_view(&kUnassignedByte, 1), FromUtf8);
    }
    const std::unordered_map<std::string, char>& encoded = EncodeTable();
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = std::max<size_t>(1, SequenceLength(static_cast<unsigned char>(text[at])));
        const auto found = encoded.find(std::string(text.substr(at, length)));
        if (found != encoded.end()) out += found->second;  // a character the code page lacks is dropped
        at += length;
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    try {
        boost::locale::conv::utf_to_utf<char>(text.data(), text.data() + text.size(),
                                              boost::locale::conv::stop);
        return true;
    } catch (const boost::locale::conv::conversion_error&) {
        return false;
    }
}

}  // namespace kestal
