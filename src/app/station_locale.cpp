#include "app/station_locale.h"

#include <wx/translation.h>
#include <wx/uilocale.h>

#include <clocale>

namespace kestal {

bool SetUpLocale(const char* name) {
    if (!wxUILocale::UseLocaleName(wxString::FromUTF8(name))) return false;
    std::setlocale(LC_NUMERIC, "C");
    // The toolkit's catalogue ("wxstd") for the locale's language; where the package that ships it is
    // missing, the stock words stay English.
    auto* translations = new wxTranslations;
    translations->SetLanguage(wxUILocale::GetCurrent().GetLocaleId().GetLanguage());
    translations->AddStdCatalog();
    wxTranslations::Set(translations);
    return true;
}

}  // namespace kestal
