#pragma once
// Conversion between the station's in-memory text (UTF-8) and the Windows-1251 code page of the
// node list and side files that stations have always written.
#include <string>
#include <string_view>

namespace kestal {

// Every Windows-1251 byte has a UTF-8 form (the unassigned 0x98 is U+0098), so this never loses text.
std::string Cp1251ToUtf8(std::string_view text);

// Characters that Windows-1251 cannot hold are dropped; invalid UTF-8 sequences are dropped too.
std::string Utf8ToCp1251(std::string_view text);

// True when the bytes form valid UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace kestal
