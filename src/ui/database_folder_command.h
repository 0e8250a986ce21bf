#pragma once
// "Установить папку сохранения БД": the operator chooses a folder, and the databases move to its "rrd"
// folder, which the next start uses too. The move runs on the core's thread, after the work queued
// before it; the window goes on meanwhile. Choosing the current folder changes nothing.
#include <string>

class wxWindow;

namespace kestal {

class StationCore;

// Asks for the folder (toolkit folder chooser) and moves the databases there.
void ChooseDatabaseFolder(wxWindow* parent, StationCore& core);

// Moves the databases to `folder` (UTF-8) as if it had been chosen.
void MoveDatabasesTo(StationCore& core, const std::string& folder);

}  // namespace kestal
