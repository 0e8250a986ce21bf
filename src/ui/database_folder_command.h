#pragma once
// "Установить папку сохранения БД": the operator chooses a folder, and the databases move to its "rrd"
// folder, which the next start uses too. The move runs on a worker under a wait box; the window stays
// drawn and takes no command meanwhile. Choosing the current folder changes nothing.
#include <string>

class wxWindow;

namespace kestal {

class TreeGroupList;

// Asks for the folder (toolkit folder chooser) and moves the databases there.
void ChooseDatabaseFolder(wxWindow* parent, TreeGroupList& tree);

// Moves the databases to `folder` (UTF-8) as if it had been chosen.
void MoveDatabasesTo(wxWindow* parent, TreeGroupList& tree, const std::string& folder);

}  // namespace kestal
