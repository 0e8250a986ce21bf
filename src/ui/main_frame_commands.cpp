// The main window's commands on the units: adding and deleting one, importing a map, help, the
// journal window, the sound and notification switches.
#include <wx/menu.h>
#include <wx/textdlg.h>

#include <optional>

#include "model/unit_address.h"
#include "network/out_of_limits.h"
#include "ui/add_node_dlg.h"
#include "ui/alarm_sound.h"
#include "ui/change_node_dlg.h"
#include "ui/help_window.h"
#include "ui/history_commands.h"
#include "ui/group_dialog.h"
#include "ui/journal_frame.h"
#include "ui/main_frame.h"
#include "ui/maintenance_dialog.h"
#include "ui/map_import_command.h"
#include "ui/message_box.h"
#include "ui/station_tray.h"
#include "ui/tree_group_list.h"
#include "ui/trouble_notifier.h"
#include "ui/unit_dialog_opener.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

// What the entry of a new unit is refused for; the dialog stays open with it.
constexpr const char* kNodeExists = "Узел с таким названием или ip уже существует!";
constexpr const char* kFieldEmpty = "Одно из полей не заполнено!";
constexpr const char* kBadAddress = "IP-адрес указан в неверном формате!";

// The address of the unit of the tree's selected row (a unit row, or a board row of the unit); ""
// when no such row is selected.
std::string SelectedUnitAddress(const TreeGroupList& tree) {
    const NodeParam* unit = tree.UnitOf(tree.GetSelection());
    return unit ? unit->ip : std::string();
}

// Deleting a unit by its address.
constexpr const char* kDeleteCaption = "Удаление узла";
constexpr const char* kDeletePrompt = "Введите ip-адрес. Узел с данным адресом будет удален!";
constexpr const char* kNoSuchAddress = "Узла с таким ip-адресом нет!";

// The question before a unit is deleted, with the unit it deletes.
std::string DeleteQuestion(const NodeParam& unit) {
    return "Действительно удалить узел «" + unit.name + "» (" + unit.ip + ")? Операция необратима!";
}

// An address typed without its port that several units have.
std::string SeveralUnitsText(const std::string& host) {
    return "Узлов с адресом " + host + " несколько: укажите адрес вместе с портом.";
}

}  // namespace

void MainFrame::ImportMap(const std::string& mapFile, std::function<void(bool)> imported) {
    ImportMapFile(*core_, mapFile, [this, imported = std::move(imported)](bool done) {
        if (done) OpenNodeList();
        if (imported) imported(done);
    });
}

// Adding and deleting units -----------------------------------------------------------------------

void MainFrame::OnAddNode(wxCommandEvent&) {
    // The dialog stays open with what was typed until the entry is one the station can add.
    AddNodeDlg dialog(this, [this](const std::string& ip, const std::string& name) -> std::string {
        if (View().Exists(ip, name)) return kNodeExists;
        if (!ParseUnitAddress(ip)) return kBadAddress;
        if (name.empty()) return kFieldEmpty;
        return {};
    });
    if (dialog.ShowModal() != wxID_OK) return;
    core_->AddUnit(dialog.GetIp(), dialog.GetUnitName(), [this](int, WriteFailures failures) {
        tree_->Fill(View());
        if (failures.count > 0) ShowNotice(FilesNotWrittenText(failures), kCaptionWarning);
    });
}

void MainFrame::OnDeleteNode(wxCommandEvent&) {
    wxTextEntryDialog entry(this, ToWx(kDeletePrompt), ToWx(kDeleteCaption), ToWx(SelectedUnitAddress(*tree_)),
                            wxOK | wxCANCEL | wxCENTRE);
    if (entry.ShowModal() != wxID_OK) return;
    const std::optional<int> found = UnitToDelete(FromWx(entry.GetValue()));
    if (!found) return;
    if (!AskYesNo(this, DeleteQuestion(*View().FindNode(*found)), kDeleteCaption)) return;
    core_->DeleteUnit(*found, [this](WriteFailures failures) {
        tree_->Fill(View());
        if (failures.count > 0) ShowNotice(FilesNotWrittenText(failures), kCaptionWarning);
    });
}

std::optional<int> MainFrame::UnitToDelete(const std::string& ip) {
    const StationView& list = View();
    if (const std::optional<int> exact = list.FindUnitByAddress(ip)) return exact;
    const std::vector<int> withPort = list.FindUnitsByHost(ip);
    if (withPort.size() == 1) return withPort.front();
    ShowNotice(withPort.empty() ? std::string(kNoSuchAddress) : SeveralUnitsText(ip), kCaptionMessage);
    return std::nullopt;
}

void MainFrame::OnHelp(wxCommandEvent&) {
    if (wxFrame* help = OpenHelp(stationFolder_)) helpWindows_.emplace_back(help);
}

void MainFrame::OpenJournal() {
    if (journal_) {
        journal_->Raise();
        return;
    }
    const auto openBoard = [this](int unitId, int slot) {
        if (const NodeParam* node = View().FindNode(unitId))
            OpenUnitDialogFor(this, *core_, *node, slot > 0 ? slot : -1,
                              [this](ChangeNodeDlg& dialog) { history_->BindTo(dialog); });
    };
    // The tree and the tray show the acknowledgement once the core has published a view with it.
    const auto acknowledged = [this] { core_->RefreshAlarmStates([this] { ShowAlarmStates(); }); };
    journal_ = new JournalFrame(this, *core_, openBoard, acknowledged);
    journal_->Show();
}

void MainFrame::AddTreeMenu() {
    using Kind = TreeClick::Kind;
    treeMenu_ = std::make_unique<TreeContextMenu>(*tree_);
    treeMenu_->Add("Обслуживание…", {Kind::Unit, Kind::Group, Kind::Network},
                   [this](const TreeClick& click) { OpenMaintenance(click); });
    treeMenu_->Add("Обслуживание всей сети…", {Kind::Unit, Kind::Group},
                   [this](const TreeClick&) { OpenMaintenance(TreeClick{}); });
    treeMenu_->Add("Свойства группы…", {Kind::Group}, [this](const TreeClick& click) {
        if (Loaded()) OpenGroupDialog(this, *core_, click.name);
    });
}

void MainFrame::OpenMaintenance(const TreeClick& click) {
    if (!Loaded()) return;  // the rows listed before the list is built stand for no unit
    const MaintenanceTarget target = click.kind == TreeClick::Kind::Unit    ? MaintenanceTarget::Unit(click.unit, click.name)
                                     : click.kind == TreeClick::Kind::Group ? MaintenanceTarget::Group(click.name)
                                                                            : MaintenanceTarget::Network();
    MaintenanceDialog dialog(this, *core_, target, [this] { tree_->ShowMaintenance(View(), std::time(nullptr)); });
    dialog.ShowModal();
}

void MainFrame::ShowAlarmStates(int raised) {
    const AlarmStates& states = View().AlarmState();
    tree_->ShowAlarms(states);
    tree_->ShowMaintenance(View(), std::time(nullptr));
    tray_->ShowAlarms(states.unacknowledged);
    sound_->Update(raised, states.unacknowledged);
}

void MainFrame::OnSoundSwitch(wxCommandEvent&) {
    const bool on = !sound_->Enabled();
    sound_->SetEnabled(on);
    GetMenuBar()->Check(kMenuSound, on);
    ShowAlarmStates();
    core_->SetAlarmSound(on, [](WriteFailures failures) {
        if (failures.count > 0) ShowNotice(FilesNotWrittenText(failures), kCaptionWarning);
    });
}

void MainFrame::OnNotificationsSwitch(wxCommandEvent&) {
    notifier_->Switch();
    GetMenuBar()->Check(kMenuNotifications, notifier_->Enabled());
}

}  // namespace kestal
