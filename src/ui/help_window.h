#pragma once
// "Справка": the operator's help page, "info/help.html", in a window of its own ("Справка", 800 x 600)
// with the toolkit's web view. Every use opens one more window; they live on their own, apart from the
// main window. Where no web view can be made, the page opens in the desktop's default browser instead.
// The page is looked up in the station folder first, then beside the program: it is the program's own
// text, and a station kept in a folder of its own (--station) has none. A page missing from both is
// reported and nothing opens.
#include <wx/string.h>

#include <filesystem>
#include <functional>

#include "platform/station_folder.h"

class wxFrame;

namespace kestal {

inline constexpr const char* kHelpPage = "info/help.html";

// Opens a URL in the desktop's browser; true when a browser took it.
using BrowserOpener = std::function<bool(const wxString& url)>;

// The help window, or null when the page is missing or went to the browser. `webViewUsable`: false to
// go to the browser at once (as where the toolkit has no web view engine). `programFolder`: where the
// program's own page lies, the executable's folder.
wxFrame* OpenHelp(const std::filesystem::path& stationFolder, bool webViewUsable = true,
                  const BrowserOpener& openInBrowser = {},
                  const std::filesystem::path& programFolder = ExecutableFolder());

}  // namespace kestal
