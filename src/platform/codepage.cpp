#include "platform/codepage.h"

#include <boost/locale/encoding.hpp>

namespace kestal {

namespace {
constexpr const char* kCp1251 = "windows-1251";
}

std::string Cp1251ToUtf8(std::string_view text) {
    return boost::locale::conv::to_utf<char>(text.data(), text.data() + text.size(), kCp1251,
                                             boost::locale::conv::skip);
}

std::string Utf8ToCp1251(std::string_view text) {
    return boost::locale::conv::from_utf<char>(text.data(), text.data() + text.size(), kCp1251,
                                               boost::locale::conv::skip);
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
