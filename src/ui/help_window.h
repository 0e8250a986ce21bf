#pragma once
// "Справка": the operator's help page, "info/help.html" in the station folder, in a window of its own
// ("Справка", 800 x 600) with the toolkit's web view. Every use opens one more window; they live on
// their own, apart from the main window. Where no web view can be made, the page opens in the desktop's
// default browser instead. A missing page is reported and nothing opens.
#include <wx/string.h>

#include <filesystem>
#include <functional>

class wxFrame;

namespace kestal {

inline constexpr const char* kHelpPage = "info/help.html";

// Opens a URL in the desktop's browser; true when a browser took it.
using BrowserOpener = std::function<bool(const wxString& url)>;

// The help window, or null when the page is missing or went to the browser. `webViewUsable`: false to
// go to the browser at once (as where the toolkit has no web view engine).
wxFrame* OpenHelp(const std::filesystem::path& stationFolder, bool webViewUsable = true,
                  const BrowserOpener& openInBrowser = {});

}  // namespace kestal
