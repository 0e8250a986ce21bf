#include "ui/database_folder_command.h"

#include <wx/dirdlg.h>
#include <wx/intl.h>

#include "platform/prompter.h"
#include "ui/message_box.h"
#include "ui/responsive_run.h"
#include "ui/tree_group_list.h"
#include "ui/wait_dialog.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr const char* kChooserName = "wxDirCtrl";
constexpr const char* kCurrentFolder = "Выбрана текущая папка!";
constexpr const char* kNotSaved =
    "Базы данных перенесены, но новую папку не удалось записать в файл настроек: при следующем запуске "
    "программа будет искать их на прежнем месте.";

}  // namespace

void ChooseDatabaseFolder(wxWindow* parent, TreeGroupList& tree) {
    wxDirDialog chooser(parent, wxGetTranslation(L"Выберите папку сохранения БД"), wxEmptyString,
                        wxDD_DEFAULT_STYLE, wxDefaultPosition, wxDefaultSize, kChooserName);
    chooser.SetName(kChooserName);  // the toolkit's chooser here takes no name of its own
    if (chooser.ShowModal() != wxID_OK) return;
    MoveDatabasesTo(parent, tree, FromWx(chooser.GetPath()));
}

void MoveDatabasesTo(wxWindow* parent, TreeGroupList& tree, const std::string& folder) {
    using Move = NodeList::DbFolderMove;
    NodeList& list = tree.GetNodeList();
    Move outcome = Move::Current;
    {
        WaitDialog wait(parent, kWaitMoving);
        // What could not be moved the store tells the operator itself, naming the folder that keeps it.
        RunResponsively([&] { outcome = list.MoveDatabases(folder); }, &wait);
    }
    if (outcome == Move::Current) ShowNotice(kCurrentFolder, kCaptionWarning);
    if (outcome == Move::NotSaved) ShowNotice(kNotSaved, kCaptionWarning);
}

}  // namespace kestal
