#include "ui/map_import_command.h"

#include <wx/filedlg.h>
#include <wx/intl.h>

#include <filesystem>

#include "ui/responsive_run.h"
#include "ui/tree_group_list.h"
#include "ui/wait_dialog.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr const char* kChooserName = "filedlg";

}  // namespace

void ChooseAndImportMap(wxWindow* parent, TreeGroupList& tree) {
    wxFileDialog chooser(parent, wxGetTranslation(L"Выберите файл конфигурации"), wxEmptyString, wxEmptyString,
                         L"INI файлы (*.ini)|*.ini", wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                         wxDefaultSize, kChooserName);
    chooser.SetName(kChooserName);  // the toolkit's chooser here takes no name of its own
    if (chooser.ShowModal() != wxID_OK) return;
    ImportMapFile(parent, tree, FromWx(chooser.GetPath()));
}

bool ImportMapFile(wxWindow* parent, TreeGroupList& tree, const std::string& mapFile) {
    WaitDialog wait(parent, kWaitLoading);
    bool imported = false;
    RunResponsively([&] { imported = tree.GetNodeList().ImportMap(std::filesystem::path(mapFile)); }, &wait);
    // The old list, going, removes the polled-board file: the new one polls every board.
    if (imported) tree.ReloadNodeList(&wait);
    return imported;
}

}  // namespace kestal
