#include "platform/codepage.h"

#include <boost/locale/encoding.hpp>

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

}  // namespace

std::string Cp1251ToUtf8(std::string_view text) {
    return ConvertAround(text, std::string_view(&kUnassignedByte, 1), kUnassignedUtf8, ToUtf8);
}

std::string Utf8ToCp1251(std::string_view text) {
    return ConvertAround(text, kUnassignedUtf8, std::string_view(&kUnassignedByte, 1), FromUtf8);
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
