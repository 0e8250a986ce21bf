#include "ui/database_folder_command.h"

#include <wx/dirdlg.h>
#include <wx/intl.h>

#include "network/station_core.h"
#include "platform/prompter.h"
#include "ui/message_box.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr const char* kChooserName = "wxDirCtrl";
constexpr const char* kCurrentFolder = "Выбрана текущая папка!";
constexpr const char* kNotSaved =
    "Базы данных перенесены, но новую папку не удалось записать в файл настроек: при следующем запуске "
    "программа будет искать их на прежнем месте.";

}  // namespace

void ChooseDatabaseFolder(wxWindow* parent, StationCore& core) {
    wxDirDialog chooser(parent, wxGetTranslation(L"Выберите папку сохранения БД"), wxEmptyString,
                        wxDD_DEFAULT_STYLE, wxDefaultPosition, wxDefaultSize, kChooserName);
    chooser.SetName(kChooserName);  // the toolkit's chooser here takes no name of its own
    if (chooser.ShowModal() != wxID_OK) return;
    MoveDatabasesTo(core, FromWx(chooser.GetPath()));
}

void MoveDatabasesTo(StationCore& core, const std::string& folder) {
    // What could not be moved the store tells the operator itself, naming the folder that keeps it.
    core.MoveDatabases(folder, [](DbFolderMove outcome) {
        if (outcome == DbFolderMove::Current) ShowNotice(kCurrentFolder, kCaptionWarning);
        if (outcome == DbFolderMove::NotSaved) ShowNotice(kNotSaved, kCaptionWarning);
    });
}

}  // namespace kestal
