#pragma once
// "Импорт карты Dravelline": the operator chooses a network map, the node list takes its groups and
// units (the same import as "kestal-cli import-map"), and a new node list is built from the files,
// which polls every board of every unit. The import runs on the core's thread, after the work queued
// before it; the window goes on meanwhile. A map that cannot be used leaves the list as it was; the
// import names the line at fault.
#include <functional>
#include <optional>
#include <string>

class wxWindow;

namespace kestal {

class StationCore;

// Called once the import has ended: true when the list was replaced (the new one then being built).
using MapImported = std::function<void(bool imported)>;

// Asks for the map file (toolkit file chooser): its path (UTF-8), or nothing when the operator cancels.
std::optional<std::string> ChooseMapFile(wxWindow* parent);

// Imports the map at `mapFile` (UTF-8).
void ImportMapFile(StationCore& core, const std::string& mapFile, MapImported imported);

}  // namespace kestal
