#pragma once
// The locale of the station's process: the toolkit's own words (stock buttons, file choosers, the
// calendar) and its dates ("14.12.2026") follow the station's language, Russian, wherever the system
// has that locale. A system without it keeps the locale the process started with, without a word to the
// operator.
//
// Numbers stay in the "C" locale whatever is set here: RRDtool reads and writes its numbers through
// the C library's LC_NUMERIC, and a decimal comma would make it refuse the station's databases and
// graphs. The toolkit's own idea of the decimal separator (wxUILocale::GetInfo) does follow the locale,
// so the station formats and reads its numbers without it. The CSV export takes the user's locale from
// the environment, not from here.
namespace kestal {

// The locale the station asks for.
inline constexpr const char* kStationLocale = "ru_RU.UTF-8";

// Sets up the process's locale as `name` (e.g. kStationLocale) and the toolkit's translations of its
// own words into that language. Call once, before the first window: the date pickers take their format
// when they are made. False, with nothing changed, when the system lacks that locale.
bool SetUpLocale(const char* name);

}  // namespace kestal
