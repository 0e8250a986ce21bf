/*
 * Asks for a map file and hands its path to the core, with the chosen path taken from the
 * toolkit's text to UTF-8 on the way. Cancelling yields no path, so an empty answer means there is
 * nothing to import.
 */
#include "ui/map_import_command.h"

#include <wx/filedlg.h>
#include <wx/intl.h>

#include <filesystem>
#include <utility>

#include "network/station_core.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr const char* kChooserName = "filedlg";

}  // namespace

std::optional<std::string> ChooseMapFile(wxWindow* parent) {
    wxFileDialog chooser(parent, wxGetTranslation(L"Выберите файл конфигурации"), wxEmptyString, wxEmptyString,
                         L"INI файлы (*.ini)|*.ini", wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                         wxDefaultSize, kChooserName);
    chooser.SetName(kChooserName);  // the toolkit's chooser here takes no name of its own
    if (chooser.ShowModal() != wxID_OK) return std::nullopt;
    return FromWx(chooser.GetPath());
}

void ImportMapFile(StationCore& core, const std::string& mapFile, MapImported imported) {
    // The wrapper lets a caller pass an empty callback, which would throw if it were called.
    core.ImportMap(std::filesystem::path(mapFile), [imported = std::move(imported)](bool done) {
        if (imported) imported(done);
    });
}

}  // namespace kestal
