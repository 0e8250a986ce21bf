#pragma once
// The station's common look: its icon (one file shipped in the station's data folder, used by the main
// window, the tray and the help window) and its font (the default window font scaled by 1.1, for the
// main window and every dialog).
#include <wx/icon.h>

#include <filesystem>
#include <functional>

class wxWindow;

namespace kestal {

// The icon's file name inside the station's data folder.
inline constexpr const char* kIconFileName = "kestal.png";

// The station's icon; an invalid icon (wxIcon::IsOk() false) when the file is missing or unreadable.
wxIcon LoadStationIcon(const std::filesystem::path& stationFolder);

// Gives the window the station's font; windows created inside it afterwards inherit it.
void ApplyStationFont(wxWindow* window);

// Fits a dialog to its contents again once it is on the screen, and centres it on its parent. The
// toolkit knows the final sizes of text fields and buttons only then: a dialog fitted before is cut
// short. `fit`, when given, does the fitting instead (a dialog whose parts size themselves).
void FitOnceShown(wxWindow* dialog, std::function<void()> fit = {});

}  // namespace kestal
