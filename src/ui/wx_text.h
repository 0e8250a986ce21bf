#pragma once
// The one place where text crosses between the core (narrow UTF-8) and the toolkit (wxString).
#include <wx/string.h>

#include <string>

namespace kestal {

inline wxString ToWx(const std::string& utf8) { return wxString::FromUTF8(utf8); }
inline std::string FromWx(const wxString& text) { return text.utf8_string(); }

}  // namespace kestal
