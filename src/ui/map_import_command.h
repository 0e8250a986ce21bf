#pragma once
// "Импорт карты Dravelline": the operator chooses a network map, the node list takes its groups and
// units (the same import as "kestal-cli import-map"), and the tree is built anew from a new node list,
// which polls every board of every unit. Import and rebuild run on a worker under a wait box. A map
// that cannot be used leaves the list and the tree as they were; the import names the line at fault.
#include <string>

class wxWindow;

namespace kestal {

class TreeGroupList;

// Asks for the map file (toolkit file chooser) and imports it.
void ChooseAndImportMap(wxWindow* parent, TreeGroupList& tree);

// Imports the map at `mapFile` (UTF-8) as if it had been chosen. True when the list was replaced.
bool ImportMapFile(wxWindow* parent, TreeGroupList& tree, const std::string& mapFile);

}  // namespace kestal
