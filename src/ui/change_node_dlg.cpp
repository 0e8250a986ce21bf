#include "ui/change_node_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/progdlg.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "network/node_list.h"
#include "platform/prompter.h"
#include "ui/bound_dlg.h"
#include "ui/message_box.h"
#include "ui/responsive_run.h"
#include "ui/station_look.h"
#include "ui/unit_web_address.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr const char* kUnitUnavailable = "   Блок недоступен!   ";
constexpr const char* kNoSupportedBoards = "   В блоке нет поддерживаемых плат!   ";
constexpr const char* kPolledQuestion =
    "Вы действительно хотите изменить опрашиваемые платы? Платы с убранным флажком опрашиваться не будут.";
constexpr const char* kCommunityQuestion = "Изменить community?";
constexpr const char* kCommunityUnusable = "Community не может быть пустым или содержать перевод строки.";
constexpr const char* kCommunityNotKept =
    "Не удалось записать файл communities.ini: новое community действует только до перезапуска программы.";
constexpr const char* kCommentQuestion = "Сохранить комментарий?";
constexpr const char* kBadAddress = "IP-адрес указан в неверном формате!";
constexpr const char* kNoReading = "N/A";

// A limit as the row label shows it: six decimals, always with a dot.
std::string BoundText(double value) { return FromWx(wxString::FromCDouble(value, 6)); }

// The row label: the parameter's label, with the limits around it when both are set.
std::string RowLabel(const std::string& label, const std::optional<LimitPair>& bounds) {
    if (!bounds || bounds->first == 0 || bounds->second == 0) return label;
    return BoundText(bounds->first) + " <= " + label + " <= " + BoundText(bounds->second);
}

// A reading with 2 decimals; a module's transmit or receive power also in dBm.
std::string ReadingText(const std::string& label, double reading) {
    std::string text = FromWx(wxString::FromCDouble(reading, 2));
    if (label.rfind("TX Power", 0) == 0 || label.rfind("RX Power", 0) == 0) {
        const std::string dbm = reading > 0 ? FromWx(wxString::FromCDouble(10 * std::log10(reading), 1)) : "<-40";
        text += " (" + dbm + " dBm)";
    }
    return text;
}

// A row of its own for one button, centred, with `below` pixels under it.
void AddButtonRow(wxSizer* sizer, wxButton* button, int below) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(button, wxSizerFlags().CentreVertical());
    sizer->Add(row, wxSizerFlags().CentreHorizontal().Border(wxBOTTOM, below));
}

}  // namespace

ChangeNodeDlg::ChangeNodeDlg(wxWindow* parent, const BoardList& boards, const std::string& title, NodeParam node,
                             NodeList* nodeList, int position)
    : wxDialog(parent, wxID_ANY, ToWx(title)),
      boards_(boards),
      nodeList_(nodeList),
      node_(std::move(node)),
      nodeId_(node_.id) {
    ApplyStationFont(this);
    FitOnceShown(this, [this] {
        if (paramPanel_) FitTable();
        else Fit();
    });
    for (const UnitBoard& board : boards_) slots_.push_back(board.slot);
    if (position < 0 || static_cast<size_t>(position) >= slots_.size()) position = 0;
    if (!slots_.empty()) {
        selectedSlot_ = slots_[static_cast<size_t>(position)];
        selectedPos_ = position;
        selectedType_ = nodeList_->GetBoardTypeBySlot(nodeId_, selectedSlot_).index;
        polled_ = nodeList_->PolledPositions(nodeId_);
    }
    oldBoards_ = nodeList_->FormerBoards(nodeId_);
    if (slots_.empty() && oldBoards_.empty()) {
        BuildUnavailable();
        return;
    }
    nodeList_->SetSelectedBoard(nodeId_, selectedPos_);
    BuildLayout(position);
}

ChangeNodeDlg::~ChangeNodeDlg() = default;

void ChangeNodeDlg::BuildUnavailable() {
    auto* text = new wxStaticText(this, wxID_ANY,
                                  ToWx(nodeList_->ModelUnknown(nodeId_) ? kUnitUnavailable : kNoSupportedBoards));
    text->SetFont(GetFont().Scaled(2).Bold());
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(text, wxSizerFlags().Centre().Border(wxTOP | wxBOTTOM, 20));
    top->Add(new wxButton(this, wxID_OK, L"Закрыть"), wxSizerFlags().Centre().Border(wxTOP | wxBOTTOM, 20));
    SetSizerAndFit(top);
    Centre(wxBOTH);
}

wxButton* ChangeNodeDlg::AddButton(wxWindow* box, const wchar_t* label,
                                   void (ChangeNodeDlg::*handler)(wxCommandEvent&), long style) {
    auto* button = new wxButton(box, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, style);
    button->Bind(wxEVT_BUTTON, handler, this);
    return button;
}

void ChangeNodeDlg::BuildLayout(int position) {
    auto* boardBox = new wxStaticBoxSizer(wxVERTICAL, this, L"Список плат");
    wxWindow* box = boardBox->GetStaticBox();
    boardBox->Add(BuildBoardList(box), wxSizerFlags().CentreHorizontal().Border(wxBOTTOM, 5));
    boardBox->Add(BuildFormerBoards(box));
    AddButtonRow(boardBox, AddButton(box, L"Установить опрашиваемые платы", &ChangeNodeDlg::OnSetPolled), 5);
    AddButtonRow(boardBox, AddButton(box, L"Открыть в браузере", &ChangeNodeDlg::OnOpenBrowser), 5);
    boardBox->Add(BuildCommentRow(box), wxSizerFlags().CentreHorizontal().Border(wxBOTTOM, 5));

    auto* left = new wxBoxSizer(wxVERTICAL);
    leftColumn_ = left;
    left->Add(boardBox, wxSizerFlags().CentreHorizontal());
    left->AddSpacer(5);
    left->Add(BuildSnmpBox(), wxSizerFlags().CentreHorizontal());
    left->AddSpacer(5);
    left->AddSpacer(5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left);
    row->Add(BuildParamBox());

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row);
    top->AddSpacer(10);
    top->Add(new wxButton(this, wxID_OK, L"Закрыть"), wxSizerFlags().Centre());

    radios_[static_cast<size_t>(position)]->SetValue(true);
    commentText_->SetValue(ToWx(nodeList_->GetComment(nodeId_, selectedPos_)));
    communityText_->SetValue(ToWx(nodeList_->Community(nodeId_)));
    SetSizer(top);
    if (!slots_.empty()) {
        GetLastParams(false);
    } else {
        selectedSlot_ = oldBoards_.front().slot;
        selectedType_ = oldBoards_.front().type->index;
        selectedPos_ = 0;
        commentText_->Clear();
        GetOldTable();
    }
}

wxSizer* ChangeNodeDlg::BuildBoardList(wxWindow* box) {
    auto* grid = new wxFlexGridSizer(3, 10, 5);
    for (size_t m = 0; m < slots_.size(); ++m) {
        auto* radio = new wxRadioButton(box, wxID_ANY, wxString::Format("%d", slots_[m]), wxDefaultPosition,
                                        wxDefaultSize, m == 0 ? wxRB_GROUP : 0);
        radio->Bind(wxEVT_RADIOBUTTON, &ChangeNodeDlg::OnCurrentBoard, this);
        auto* check = new wxCheckBox(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
        check->SetValue(std::find(polled_.begin(), polled_.end(), static_cast<int>(m)) != polled_.end());
        grid->Add(radio);
        grid->Add(new wxStaticText(box, wxID_ANY, ToWx(nodeList_->GetBoardName(nodeId_, static_cast<int>(m)))));
        grid->Add(check);
        radios_.push_back(radio);
        checks_.push_back(check);
    }
    return grid;
}

wxStaticBoxSizer* ChangeNodeDlg::BuildFormerBoards(wxWindow* box) {
    auto* former = new wxStaticBoxSizer(wxVERTICAL, box, L"Старые платы");
    for (size_t i = 0; i < oldBoards_.size(); ++i) {
        const long style = (slots_.empty() && i == 0) ? wxRB_GROUP : 0;
        // A sibling of the current boards' radio buttons, not a child of the box: the toolkit groups radio
        // buttons of one parent only, and one board at a time is shown.
        auto* radio = new wxRadioButton(box, wxID_ANY, wxString::Format("%d", oldBoards_[i].slot),
                                        wxDefaultPosition, wxDefaultSize, style);
        radio->Bind(wxEVT_RADIOBUTTON, &ChangeNodeDlg::OnFormerBoard, this);
        auto* own = new wxBoxSizer(wxVERTICAL);
        own->Add(radio);
        former->Add(own);
        radios_.push_back(radio);
    }
    if (oldBoards_.empty()) former->GetStaticBox()->Hide();
    return former;
}

wxSizer* ChangeNodeDlg::BuildCommentRow(wxWindow* box) {
    commentText_ = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(110), -1));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(box, wxID_ANY, L"Комментарий: "), wxSizerFlags().CentreVertical());
    row->Add(commentText_, wxSizerFlags().CentreVertical().Border(wxRIGHT, 5));
    // As narrow as its label: this row sets the width of the left column.
    row->Add(AddButton(box, L"Сохранить", &ChangeNodeDlg::OnSaveComment, wxBU_EXACTFIT),
             wxSizerFlags().CentreVertical().Border(wxRIGHT, 5));
    return row;
}

wxStaticBoxSizer* ChangeNodeDlg::BuildSnmpBox() {
    auto* snmpBox = new wxStaticBoxSizer(wxVERTICAL, this, L"Параметры SNMP");
    wxWindow* box = snmpBox->GetStaticBox();
    communityText_ = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(120), -1));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(box, wxID_ANY, L"Community: "), wxSizerFlags().CentreVertical());
    row->Add(communityText_);
    row->AddSpacer(5);
    row->Add(AddButton(box, L"Сохранить", &ChangeNodeDlg::OnSaveCommunity, wxBU_EXACTFIT));
    row->AddSpacer(10);
    snmpBox->Add(row, wxSizerFlags().CentreHorizontal().Border(wxBOTTOM, 5));
    return snmpBox;
}

wxStaticBoxSizer* ChangeNodeDlg::BuildParamBox() {
    auto* paramBox = new wxStaticBoxSizer(wxVERTICAL, this, L"Параметры платы");
    paramBox_ = paramBox->GetStaticBox();
    AddButtonRow(paramBox, AddButton(paramBox_, L"Установить границы", &ChangeNodeDlg::OnSetBounds), 10);
    paramPanel_ = new wxScrolledWindow(paramBox_, wxID_ANY);
    paramPanel_->SetScrollRate(FromDIP(10), FromDIP(10));
    paramGrid_ = new wxFlexGridSizer(3, 0, 0);
    paramPanel_->SetSizer(paramGrid_);
    paramBox->Add(paramPanel_, wxSizerFlags().CentreHorizontal().Border(wxBOTTOM, 5));
    AddButtonRow(paramBox, AddButton(paramBox_, L"Экспорт данных в csv", &ChangeNodeDlg::OnExport), 5);
    readButton_ = AddButton(paramBox_, L"Получить параметры", &ChangeNodeDlg::OnReadBoard);
    AddButtonRow(paramBox, readButton_, 5);
    return paramBox;
}

bool ChangeNodeDlg::GetLastParams(bool force) {
    paramGrid_->Clear(true);
    if (selectedPos_ < 0 || static_cast<size_t>(selectedPos_) >= boards_.size()) return false;
    BoardReadings readings = nodeList_->LastReadings(nodeId_, selectedPos_);
    bool read = false;
    if (force || (readings.empty() && !nodeList_->ModelUnknown(nodeId_) && nodeList_->IsChecked(nodeId_, selectedPos_))) {
        readings = ReadSelectedBoard();
        read = true;
    }
    const std::vector<board_type::BoardParam>& params = boards_[static_cast<size_t>(selectedPos_)].type->params;
    // A board never read shows no rows; one that was read shows every parameter, "N/A" where the unit
    // gave no reading.
    const size_t rows = readings.empty() && !read ? 0 : params.size();
    const Limits bounds = nodeList_->GetBounds(nodeId_, selectedPos_);
    paramGrid_->SetCols(3);
    paramGrid_->SetRows(static_cast<int>(rows));
    const wxFont bold = GetFont().Bold();
    for (size_t f = 0; f < rows; ++f) {
        const std::string& label = params[f].label;
        const std::optional<LimitPair> pair = f < bounds.size() ? std::optional(bounds[f]) : std::nullopt;
        auto* name = new wxStaticText(paramPanel_, wxID_ANY, ToWx("   " + RowLabel(label, pair)));
        name->SetFont(bold);
        paramGrid_->Add(name, wxSizerFlags(1));
        const std::string value = f < readings.size() ? ReadingText(label, readings[f]) : kNoReading;
        paramGrid_->Add(new wxStaticText(paramPanel_, wxID_ANY, ToWx(value)), wxSizerFlags(1).Border(wxLEFT | wxRIGHT, 20));
        AddGraphButton(static_cast<int>(f));
    }
    readButton_->Enable(true);
    FitTable();
    return true;
}

void ChangeNodeDlg::GetOldTable() {
    paramGrid_->Clear(true);
    const size_t index = static_cast<size_t>(selectedPos_) - CurrentCount();
    if (selectedPos_ < 0 || index >= oldBoards_.size()) return;
    const std::vector<board_type::BoardParam>& params = oldBoards_[index].type->params;
    paramGrid_->SetCols(2);
    paramGrid_->SetRows(static_cast<int>(params.size()));
    const wxFont bold = GetFont().Bold();
    for (size_t i = 0; i < params.size(); ++i) {
        auto* name = new wxStaticText(paramPanel_, wxID_ANY, ToWx("   " + params[i].label));
        name->SetFont(bold);
        paramGrid_->Add(name, wxSizerFlags(1));
        AddGraphButton(static_cast<int>(i));
    }
    // A former board cannot be read: the unit no longer has it.
    readButton_->Enable(false);
    FitTable();
}

void ChangeNodeDlg::FitTable() {
    const wxSize rows = paramGrid_->CalcMin();
    const wxRect screen = wxDisplay(this).GetClientArea();
    // What the rest of the dialog takes beside and above the table: the left column, the frame of the
    // box, the buttons above and below the table, "Закрыть" and the title bar.
    const wxSize room(screen.width - leftColumn_->CalcMin().x - FromDIP(30), screen.height - FromDIP(280));
    wxSize shown(std::min(rows.x, room.x), std::min(rows.y, room.y));
    // A scroll bar takes room of its own.
    if (rows.x > room.x) shown.y = std::min(rows.y + wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this), room.y);
    if (rows.y > room.y) shown.x = std::min(rows.x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this), room.x);
    paramPanel_->SetMinSize(shown);
    paramPanel_->SetVirtualSize(rows);
    paramPanel_->Layout();
    Fit();
    Layout();
}

BoardReadings ChangeNodeDlg::ReadSelectedBoard() {
    // Never advanced: it covers the time of the read.
    wxProgressDialog progress(L"Ожидайте", L"Идет опрос", 100, this, wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    BoardReadings readings;
    RunResponsively([&] { readings = nodeList_->ReadBoard(nodeId_, selectedPos_); }, &progress);
    return readings;
}

void ChangeNodeDlg::AddGraphButton(int param) {
    // As narrow as its label: the table is the widest part of the dialog.
    auto* graph = new wxButton(paramPanel_, wxID_ANY, L"График", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    graph->Bind(wxEVT_BUTTON, [this, param](wxCommandEvent&) { PostRequest(EVT_NODE_GRAPH, param); });
    paramGrid_->Add(graph, wxSizerFlags(1).Expand().Border(wxRIGHT, 20));
}

void ChangeNodeDlg::PostRequest(const wxEventType& type, int integer) {
    requests_.push_back(std::make_unique<NodeRequestData>(std::pair<NodeParam, int>(node_, selectedType_)));
    auto* event = new wxCommandEvent(type, 0);
    event->SetInt(integer);
    event->SetEventObject(this);
    event->SetClientObject(requests_.back().get());
    QueueEvent(event);
}

void ChangeNodeDlg::OnCurrentBoard(wxCommandEvent&) {
    selectedSlot_ = -1;
    for (size_t i = 0; i < CurrentCount(); ++i) {
        if (radios_[i]->GetValue()) {
            selectedSlot_ = slots_[i];
            break;
        }
    }
    const BoardList& boards = nodeList_->Boards(nodeId_);
    const auto found = std::find_if(boards.begin(), boards.end(),
                                    [&](const UnitBoard& board) { return board.slot == selectedSlot_; });
    selectedPos_ = found == boards.end() ? -1 : static_cast<int>(found - boards.begin());
    selectedType_ = nodeList_->GetBoardTypeBySlot(nodeId_, selectedSlot_).index;
    commentText_->SetValue(ToWx(nodeList_->GetComment(nodeId_, selectedPos_)));
    nodeList_->SetSelectedBoard(nodeId_, selectedPos_);
    GetLastParams(false);
}

void ChangeNodeDlg::OnFormerBoard(wxCommandEvent&) {
    for (size_t i = CurrentCount(); i < radios_.size(); ++i) {
        if (!radios_[i]->GetValue()) continue;
        const UnitBoard& board = oldBoards_[i - CurrentCount()];
        selectedSlot_ = board.slot;
        selectedType_ = board.type->index;
        selectedPos_ = static_cast<int>(i);
        nodeList_->SetSelectedBoard(nodeId_, selectedPos_);
        break;
    }
    commentText_->Clear();
    GetOldTable();
}

void ChangeNodeDlg::OnReadBoard(wxCommandEvent&) { GetLastParams(true); }

void ChangeNodeDlg::OnExport(wxCommandEvent&) { PostRequest(EVT_NODE_EXPORT, 0); }

void ChangeNodeDlg::OnSetBounds(wxCommandEvent&) {
    std::vector<std::string> labels;
    std::vector<int> types;
    const BoardList& boards = nodeList_->Boards(nodeId_);
    for (size_t i = 0; i < boards.size(); ++i) {
        labels.push_back(std::to_string(boards[i].slot) + ": " + nodeList_->GetBoardName(nodeId_, static_cast<int>(i)));
        types.push_back(boards[i].type->index);
    }
    BoundDlg dialog(this, nodeList_, labels, types, nodeId_);
    dialog.ShowModal();
    // The table's limits may have changed.
    if (selectedPos_ >= 0 && static_cast<size_t>(selectedPos_) < CurrentCount()) GetLastParams(false);
}

void ChangeNodeDlg::OnOpenBrowser(wxCommandEvent&) {
    const std::optional<std::string> address = UnitWebAddress(node_.ip);
    if (!address) {
        ShowNotice(kBadAddress, kCaptionMessage);
        return;
    }
    wxBusyCursor busy;
    wxLaunchDefaultBrowser(ToWx(*address));
}

void ChangeNodeDlg::OnSetPolled(wxCommandEvent&) {
    if (!AskYesNo(this, kPolledQuestion, kCaptionWarning)) return;
    polled_.clear();
    for (size_t i = 0; i < checks_.size(); ++i) {
        if (checks_[i]->GetValue()) polled_.push_back(static_cast<int>(i));
    }
    nodeList_->SetChecked(nodeId_, polled_);
}

void ChangeNodeDlg::OnSaveCommunity(wxCommandEvent&) {
    if (!AskYesNo(this, kCommunityQuestion, "community")) return;
    const std::string community = FromWx(communityText_->GetValue());
    if (!StorableCommunity(community)) {
        ShowNotice(kCommunityUnusable, kCaptionWarning);
        return;
    }
    if (!nodeList_->SetCommunity(nodeId_, community)) ShowNotice(kCommunityNotKept, kCaptionWarning);
}

void ChangeNodeDlg::OnSaveComment(wxCommandEvent&) {
    if (!AskYesNo(this, kCommentQuestion, "Комментарий")) return;
    nodeList_->SetComment(nodeId_, selectedPos_, FromWx(commentText_->GetValue()));
}

}  // namespace kestal
