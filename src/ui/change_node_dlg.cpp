#include "ui/change_node_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "model/limit_rules.h"
#include "network/out_of_limits.h"
#include "network/station_core.h"
#include "network/unit_communities.h"
#include "platform/prompter.h"
#include "ui/bound_dlg.h"
#include "ui/browser_start.h"
#include "ui/message_box.h"
#include "ui/station_look.h"
#include "ui/unit_web_address.h"
#include "ui/upstream_choice.h"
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
constexpr const char* kTimingNotKept =
    "Не удалось записать файл unit_snmp.ini: новые время ожидания и число повторов действуют только до "
    "перезапуска программы.";
constexpr const char* kCommentQuestion = "Сохранить комментарий?";
constexpr const char* kCommentCaption = "Комментарий";
constexpr const char* kBadAddress = "IP-адрес указан в неверном формате!";
constexpr const char* kNoReading = "N/A";
constexpr const char* kUnitSilent = "Блок не ответил.";
constexpr const char* kNotPolled = "Плата не опрашивается.\nНажмите «Получить параметры», чтобы прочитать её.";
constexpr const char* kNotRead = "Блок недоступен.\nНажмите «Получить параметры», чтобы прочитать плату.";
constexpr const char* kReading = "Идет опрос платы...";
constexpr const char* kReadAfterPoll = "Плата будет прочитана после окончания опроса...";
constexpr int kFrame = 10;  // around the boxes and between them: their captions clear of the dialog's edge

// A limit as the row label shows it: two decimals, always with a dot.
std::string BoundText(double value) { return FromWx(wxString::FromCDouble(value, 2)); }

// The row label: the parameter's label, with the limits in effect around it (one of them may be 0).
std::string RowLabel(const std::string& label, const std::optional<LimitPair>& bounds) {
    if (!bounds || !HasLimits(*bounds)) return label;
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

// What a change handed to the core could not write, told once it has run.
void TellFailures(WriteFailures failures) {
    if (failures.count > 0) ShowNotice(FilesNotWrittenText(failures), kCaptionWarning);
}

// A whole number typed into a field; nullopt for anything else ("5 мс", "", "1e3").
std::optional<long long> TypedNumber(const wxString& text) {
    long long value = 0;
    if (!text.Strip(wxString::both).ToLongLong(&value)) return std::nullopt;
    return value;
}

// A row of its own for one button, centred, with `below` pixels under it.
void AddButtonRow(wxSizer* sizer, wxButton* button, int below) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(button, wxSizerFlags().CentreVertical());
    sizer->Add(row, wxSizerFlags().CentreHorizontal().Border(wxBOTTOM, below));
}

}  // namespace

ChangeNodeDlg::ChangeNodeDlg(wxWindow* parent, const std::string& title, NodeParam node, StationCore& core,
                             int slot)
    : wxDialog(parent, wxID_ANY, ToWx(title)),
      core_(core),
      node_(std::move(node)),
      nodeId_(node_.id) {
    ApplyStationFont(this);
    FitOnceShown(this, [this] {
        if (paramPanel_) FitTable();
        else Fit();
    });
    for (const UnitBoard& board : View().Boards(nodeId_)) slots_.push_back(board.slot);
    oldBoards_ = View().FormerBoards(nodeId_);
    if (slots_.empty() && oldBoards_.empty()) {
        BuildUnavailable();
        return;
    }
    const auto row = std::find(slots_.begin(), slots_.end(), slot);
    BuildLayout(row == slots_.end() ? 0 : static_cast<size_t>(row - slots_.begin()));
}

ChangeNodeDlg::~ChangeNodeDlg() = default;

const StationView& ChangeNodeDlg::View() const { return *core_.View(); }

void ChangeNodeDlg::BuildUnavailable() {
    const bool silent = View().ModelUnknown(nodeId_);
    auto* text = new wxStaticText(this, wxID_ANY, ToWx(silent ? kUnitUnavailable : kNoSupportedBoards));
    text->SetFont(GetFont().Scaled(2).Bold());
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(text, wxSizerFlags().Centre().Border(wxTOP | wxBOTTOM, 20));
    // A wrong community is the likeliest reason a unit never answered: it is mended here.
    if (silent) {
        top->Add(BuildSnmpBox(), wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, kFrame));
        communityText_->SetValue(ToWx(View().Community(nodeId_)));
    }
    top->Add(BuildUpstreamBox(), wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxTOP, kFrame));
    top->Add(BuildAvailability(), wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP, kFrame));
    top->Add(new wxButton(this, wxID_OK, L"Закрыть"), wxSizerFlags().Centre().Border(wxTOP | wxBOTTOM, 20));
    SetSizerAndFit(top);
    Centre(wxBOTH);
}

wxStaticText* ChangeNodeDlg::BuildAvailability() {
    // The journal answers on the core's journal thread, also while a poll runs: the line is filled then.
    availability_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
    core_.UnitAvailability(nodeId_, [self = wxWeakRef<ChangeNodeDlg>(this)](std::string text) {
        if (self) self->ShowAvailability(text);
    });
    return availability_;
}

void ChangeNodeDlg::ShowAvailability(const std::string& text) {
    availability_->SetLabel(ToWx(text));
    if (paramPanel_)
        FitTable();
    else
        Fit();
}

wxButton* ChangeNodeDlg::AddButton(wxWindow* box, const wchar_t* label,
                                   void (ChangeNodeDlg::*handler)(wxCommandEvent&), long style) {
    auto* button = new wxButton(box, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, style);
    button->Bind(wxEVT_BUTTON, handler, this);
    return button;
}

void ChangeNodeDlg::BuildLayout(size_t shownRow) {
    auto* boardBox = new wxStaticBoxSizer(wxVERTICAL, this, L"Список плат");
    wxWindow* box = boardBox->GetStaticBox();
    boardBox->Add(BuildBoardList(box), wxSizerFlags().CentreHorizontal().Border(wxBOTTOM, 5));
    boardBox->Add(BuildFormerBoards(box));
    AddButtonRow(boardBox, AddButton(box, L"Установить опрашиваемые платы", &ChangeNodeDlg::OnSetPolled), 5);
    AddButtonRow(boardBox, AddButton(box, L"Открыть в браузере", &ChangeNodeDlg::OnOpenBrowser), 5);
    boardBox->Add(BuildCommentRow(box), wxSizerFlags().Expand().Border(wxBOTTOM, 5));

    auto* left = new wxBoxSizer(wxVERTICAL);
    leftColumn_ = left;
    left->Add(boardBox, wxSizerFlags().Expand());
    left->AddSpacer(kFrame);
    left->Add(BuildSnmpBox(), wxSizerFlags().Expand());
    left->AddSpacer(kFrame);
    left->Add(BuildUpstreamBox(), wxSizerFlags().Expand());

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left);
    row->Add(BuildParamBox(), wxSizerFlags().Border(wxLEFT, kFrame));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, wxSizerFlags().Border(wxALL, kFrame));
    top->Add(BuildAvailability(), wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, kFrame));
    top->Add(new wxButton(this, wxID_OK, L"Закрыть"), wxSizerFlags().Centre().Border(wxBOTTOM, kFrame));

    radios_[shownRow]->SetValue(true);
    communityText_->SetValue(ToWx(View().Community(nodeId_)));
    SetSizer(top);
    if (!slots_.empty()) {
        shown_ = BoardKey{slots_[shownRow]};
        commentText_->SetValue(ToWx(CommentOf(shown_.slot)));
        GetLastParams(false);
    } else {
        shown_ = BoardKey{oldBoards_.front().slot, oldBoards_.front().type->index};
        commentText_->Clear();
        GetOldTable();
    }
}

wxSizer* ChangeNodeDlg::BuildBoardList(wxWindow* box) {
    auto* grid = new wxFlexGridSizer(3, 10, 5);
    const std::set<int> polled = View().PolledSlots(nodeId_);
    for (size_t m = 0; m < slots_.size(); ++m) {
        auto* radio = new wxRadioButton(box, wxID_ANY, wxString::Format("%d", slots_[m]), wxDefaultPosition,
                                        wxDefaultSize, m == 0 ? wxRB_GROUP : 0);
        radio->Bind(wxEVT_RADIOBUTTON, &ChangeNodeDlg::OnCurrentBoard, this);
        auto* check = new wxCheckBox(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
        check->SetValue(polled.count(slots_[m]) > 0);
        grid->Add(radio);
        grid->Add(new wxStaticText(box, wxID_ANY, ToWx(View().BoardName(nodeId_, slots_[m]))));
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
    // Wide enough for a line's worth of comment; it grows with the column.
    commentText_ = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(220), -1));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(box, wxID_ANY, L"Комментарий: "), wxSizerFlags().CentreVertical());
    row->Add(commentText_, wxSizerFlags(1).CentreVertical().Border(wxRIGHT, 5));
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
    // How long a try waits and how many tries follow it: the unit's own, or the station's.
    const SnmpTiming timing = View().Timing(nodeId_);
    timeoutText_ = new wxTextCtrl(box, wxID_ANY, wxString::Format("%d", timing.TimeoutMs()), wxDefaultPosition,
                                  wxSize(FromDIP(60), -1));
    retriesText_ = new wxTextCtrl(box, wxID_ANY, wxString::Format("%d", timing.retries), wxDefaultPosition,
                                  wxSize(FromDIP(40), -1));
    auto* timingRow = new wxBoxSizer(wxHORIZONTAL);
    timingRow->Add(new wxStaticText(box, wxID_ANY, L"Ожидание, мс: "), wxSizerFlags().CentreVertical());
    timingRow->Add(timeoutText_);
    timingRow->AddSpacer(5);
    timingRow->Add(new wxStaticText(box, wxID_ANY, L"Повторов: "), wxSizerFlags().CentreVertical());
    timingRow->Add(retriesText_);
    timingRow->AddSpacer(5);
    timingRow->Add(AddButton(box, L"Сохранить", &ChangeNodeDlg::OnSaveTiming, wxBU_EXACTFIT));
    timingRow->AddSpacer(10);
    snmpBox->Add(timingRow, wxSizerFlags().CentreHorizontal().Border(wxBOTTOM, 5));
    return snmpBox;
}

wxStaticBoxSizer* ChangeNodeDlg::BuildUpstreamBox() {
    auto* upstreamBox = new wxStaticBoxSizer(wxVERTICAL, this, L"Доступ");
    wxWindow* box = upstreamBox->GetStaticBox();
    upstreamChoice_ = new UpstreamChoice(box, View(), View().OwnUpstream(nodeId_), nodeId_);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(box, wxID_ANY, L"Доступен через: "), wxSizerFlags().CentreVertical());
    row->Add(upstreamChoice_, wxSizerFlags(1).CentreVertical());
    row->AddSpacer(5);
    row->Add(AddButton(box, L"Сохранить", &ChangeNodeDlg::OnSaveUpstream, wxBU_EXACTFIT));
    row->AddSpacer(10);
    upstreamBox->Add(row, wxSizerFlags().Expand().Border(wxBOTTOM, 5));
    // The group's setting holds where the unit has none of its own.
    const Unit* unit = View().FindUnit(nodeId_);
    const std::optional<int> served = unit ? View().GroupUpstream(unit->group) : std::nullopt;
    const NodeParam* through = served ? View().FindNode(*served) : nullptr;
    if (through && *served != nodeId_) {
        const std::string text = "Настройка группы «" + unit->group + "»: через «" + through->name + "»";
        upstreamBox->Add(new wxStaticText(box, wxID_ANY, ToWx(text)), wxSizerFlags().Border(wxBOTTOM, 5));
    }
    return upstreamBox;
}

wxStaticBoxSizer* ChangeNodeDlg::BuildParamBox() {
    auto* paramBox = new wxStaticBoxSizer(wxVERTICAL, this, L"Параметры платы");
    paramBox_ = paramBox->GetStaticBox();
    AddButtonRow(paramBox, AddButton(paramBox_, L"Установить границы", &ChangeNodeDlg::OnSetBounds), 10);
    tableNote_ = new wxStaticText(paramBox_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_CENTRE_HORIZONTAL);
    tableNote_->SetFont(GetFont().Bold());
    paramBox->Add(tableNote_, wxSizerFlags().CentreHorizontal().Border(wxLEFT | wxRIGHT | wxBOTTOM, 10));
    paramPanel_ = new wxScrolledWindow(paramBox_, wxID_ANY);
    paramPanel_->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        event.Skip();
        if (!fitWhenPainted_) return;
        fitWhenPainted_ = false;
        CallAfter([this] {
            // What the table's windows measured before the toolkit had shown them is forgotten.
            for (wxWindow* cell : paramPanel_->GetChildren()) cell->InvalidateBestSize();
            FitTable();
        });
    });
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
    // The board may have left the unit since the dialog opened: then there is nothing to show.
    const board_type::BoardType& type = View().GetBoardTypeBySlot(nodeId_, shown_.slot);
    if (!shown_.Current() || type.params.empty()) {
        ShowNote("");
        TableFilled();
        return false;
    }
    const int slot = shown_.slot;
    // A board that gave no answer in this dialog is read again only when the operator asks.
    if (force || (View().LastReadings(nodeId_, slot).empty() && !unanswered_.count(slot) && !answered_.count(slot) &&
                  !View().ModelUnknown(nodeId_) && View().IsPolled(nodeId_, slot)))
        RequestRead(slot);
    BoardReadings readings = View().LastReadings(nodeId_, slot);
    const bool read = answered_.count(slot) > 0;
    const bool silent = unanswered_.count(slot) > 0;
    const bool readPending = reading_.count(slot) > 0;
    if (silent) readings.clear();
    // A board never read shows no rows, only why; one that was read shows every parameter, "N/A" where
    // the unit gave no reading (every one when it did not answer).
    const size_t rows = readings.empty() && !read && !silent ? 0 : type.params.size();
    if (readPending)
        ShowNote(core_.Polling() ? kReadAfterPoll : kReading);
    else if (silent)
        ShowNote(kUnitSilent);
    else if (rows == 0)
        ShowNote(View().IsPolled(nodeId_, slot) ? kNotRead : kNotPolled);
    else
        ShowNote("");
    const Limits bounds = View().GetBounds(nodeId_, slot);
    paramGrid_->SetCols(3);
    paramGrid_->SetRows(static_cast<int>(rows));
    const wxFont bold = GetFont().Bold();
    for (size_t f = 0; f < rows; ++f) {
        const std::string& label = type.params[f].label;
        const std::optional<LimitPair> pair = f < bounds.size() ? std::optional(bounds[f]) : std::nullopt;
        auto* name = new wxStaticText(paramPanel_, wxID_ANY, ToWx("   " + RowLabel(label, pair)));
        name->SetFont(bold);
        paramGrid_->Add(name, wxSizerFlags(1));
        const bool known = f < readings.size();
        const std::string reading = known ? ReadingText(label, readings[f]) : kNoReading;
        auto* value = new wxStaticText(paramPanel_, wxID_ANY, ToWx(reading));
        if (known && pair && IsOutOfLimits(*pair, readings[f])) {
            value->SetForegroundColour(*wxRED);
            value->SetFont(bold);
        }
        paramGrid_->Add(value, wxSizerFlags(1).Border(wxLEFT | wxRIGHT, 20));
        AddGraphButton(static_cast<int>(f));
    }
    readButton_->Enable(!readPending);
    TableFilled();
    return true;
}

void ChangeNodeDlg::GetOldTable() {
    paramGrid_->Clear(true);
    ShowNote("");
    const auto former = std::find_if(oldBoards_.begin(), oldBoards_.end(), [this](const UnitBoard& board) {
        return board.slot == shown_.slot && board.type->index == shown_.typeIndex;
    });
    if (former == oldBoards_.end()) {
        TableFilled();
        return;
    }
    const std::vector<board_type::BoardParam>& params = former->type->params;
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
    TableFilled();
}

void ChangeNodeDlg::ShowNote(const std::string& text) {
    tableNote_->SetLabel(ToWx(text));
    tableNote_->Show(!text.empty());
}

void ChangeNodeDlg::TableFilled() {
    FitTable();
    // Windows made while the dialog is on the screen learn their final size only once the toolkit has
    // shown them (a bold label measures narrower before): fitted before that alone, the table is laid
    // out wider than the dialog and its last column goes out of sight. The table is fitted again once
    // it has been painted with them, also when it was filled by a read that came back while other
    // calls were waiting.
    if (IsShown()) fitWhenPainted_ = true;
}

void ChangeNodeDlg::FitTable() {
    const wxSize rows = paramGrid_->CalcMin();
    const wxRect screen = wxDisplay(this).GetClientArea();
    // What the rest of the dialog takes beside and above the table: the left column, the frames of the
    // boxes, the buttons and the line above and below the table, "Закрыть" and the title bar.
    const wxSize room(screen.width - leftColumn_->CalcMin().x - FromDIP(60), screen.height - FromDIP(320));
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

void ChangeNodeDlg::RequestRead(int slot) {
    if (!reading_.insert(slot).second) return;
    core_.ReadBoard(nodeId_, slot, [self = wxWeakRef<ChangeNodeDlg>(this), slot](std::optional<BoardReadings> readings) {
        if (self) self->BoardRead(slot, readings);
    });
}

void ChangeNodeDlg::BoardRead(int slot, const std::optional<BoardReadings>& readings) {
    reading_.erase(slot);
    if (readings) {
        unanswered_.erase(slot);
        answered_.insert(slot);
    } else {
        unanswered_.insert(slot);
    }
    // The readings came with the view: the table shows them when the board is still the one shown.
    if (shown_ == BoardKey{slot}) GetLastParams(false);
}

std::string ChangeNodeDlg::CommentOf(int slot) const {
    auto saved = savedComments_.find(slot);
    return saved != savedComments_.end() ? saved->second : View().GetComment(nodeId_, slot);
}

void ChangeNodeDlg::SaveComment(int slot, const std::string& text) {
    savedComments_[slot] = text;
    core_.SetComment(nodeId_, slot, text, TellFailures);
}

void ChangeNodeDlg::AddGraphButton(int param) {
    // As narrow as its label: the table is the widest part of the dialog.
    auto* graph = new wxButton(paramPanel_, wxID_ANY, L"График", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    graph->Bind(wxEVT_BUTTON, [this, param](wxCommandEvent&) { PostRequest(EVT_NODE_GRAPH, param); });
    paramGrid_->Add(graph, wxSizerFlags(1).Expand().Border(wxRIGHT, 20));
}

void ChangeNodeDlg::PostRequest(const wxEventType& type, int integer) {
    requests_.push_back(std::make_unique<NodeRequestData>(NodeRequest{node_, shown_}));
    auto* event = new wxCommandEvent(type, 0);
    event->SetInt(integer);
    event->SetEventObject(this);
    event->SetClientObject(requests_.back().get());
    QueueEvent(event);
}

void ChangeNodeDlg::OfferToSaveComment() {
    if (!shown_.Current()) return;  // a former board has no comment
    const std::string typed = FromWx(commentText_->GetValue());
    if (typed == CommentOf(shown_.slot)) return;
    if (AskYesNo(this, kCommentQuestion, kCommentCaption)) SaveComment(shown_.slot, typed);
}

void ChangeNodeDlg::OnCurrentBoard(wxCommandEvent&) {
    OfferToSaveComment();
    for (size_t i = 0; i < CurrentCount(); ++i) {
        if (radios_[i]->GetValue()) {
            shown_ = BoardKey{slots_[i]};
            break;
        }
    }
    commentText_->SetValue(ToWx(CommentOf(shown_.slot)));
    GetLastParams(false);
}

void ChangeNodeDlg::OnFormerBoard(wxCommandEvent&) {
    OfferToSaveComment();
    for (size_t i = CurrentCount(); i < radios_.size(); ++i) {
        if (!radios_[i]->GetValue()) continue;
        const UnitBoard& board = oldBoards_[i - CurrentCount()];
        shown_ = BoardKey{board.slot, board.type->index};
        break;
    }
    commentText_->Clear();
    GetOldTable();
}

void ChangeNodeDlg::OnReadBoard(wxCommandEvent&) { GetLastParams(true); }

void ChangeNodeDlg::OnExport(wxCommandEvent&) { PostRequest(EVT_NODE_EXPORT, 0); }

void ChangeNodeDlg::OnSetBounds(wxCommandEvent&) {
    BoundDlg dialog(this, core_, nodeId_);
    // Limits stored after a poll that runs meanwhile reach the table once they are.
    dialog.OnStored([self = wxWeakRef<ChangeNodeDlg>(this)] {
        if (self && self->shown_.Current()) self->GetLastParams(false);
    });
    dialog.ShowModal();
    // The table's limits may have changed.
    if (shown_.Current()) GetLastParams(false);
}

void ChangeNodeDlg::OnOpenBrowser(wxCommandEvent&) {
    const std::optional<std::string> address = UnitWebAddress(node_.ip);
    if (!address) {
        ShowNotice(kBadAddress, kCaptionMessage);
        return;
    }
    OpenInBrowser(*address);
}

void ChangeNodeDlg::OnSetPolled(wxCommandEvent&) {
    if (!AskYesNo(this, kPolledQuestion, kCaptionWarning)) return;
    std::map<int, bool> ticked;
    for (size_t i = 0; i < checks_.size(); ++i) ticked[slots_[i]] = checks_[i]->GetValue();
    // Only the boards the dialog lists change: a board found since it opened stays as it is.
    core_.SetPolledBoards(nodeId_, std::move(ticked), TellFailures);
}

void ChangeNodeDlg::OnSaveCommunity(wxCommandEvent&) {
    if (!AskYesNo(this, kCommunityQuestion, "community")) return;
    const std::string community = FromWx(communityText_->GetValue());
    if (!StorableCommunity(community)) {
        ShowNotice(kCommunityUnusable, kCaptionWarning);
        return;
    }
    core_.SetCommunity(nodeId_, community, [](bool kept) {
        if (!kept) ShowNotice(kCommunityNotKept, kCaptionWarning);
    });
}

void ChangeNodeDlg::OnSaveTiming(wxCommandEvent&) {
    const std::optional<long long> timeoutMs = TypedNumber(timeoutText_->GetValue());
    const std::optional<long long> retries = TypedNumber(retriesText_->GetValue());
    // A text that is no whole number is out of range as well.
    const std::string problem = SnmpTimingProblem(timeoutMs.value_or(-1), retries.value_or(-1));
    if (!problem.empty()) {
        ShowNotice(problem, kCaptionWarning);
        return;
    }
    SnmpTiming timing;
    timing.timeout = std::chrono::milliseconds(*timeoutMs);
    timing.retries = static_cast<int>(*retries);
    core_.SetTiming(nodeId_, timing, [](bool kept) {
        if (!kept) ShowNotice(kTimingNotKept, kCaptionWarning);
    });
}

void ChangeNodeDlg::OnSaveUpstream(wxCommandEvent&) {
    SaveUpstreamChoice(*this, *upstreamChoice_, View(),
                       [this](std::optional<int> upstream, std::function<void(UpstreamChange)> done) {
                           core_.SetUpstream(nodeId_, upstream, std::move(done));
                       });
}

void ChangeNodeDlg::OnSaveComment(wxCommandEvent&) {
    if (!AskYesNo(this, kCommentQuestion, kCommentCaption)) return;
    if (shown_.Current()) SaveComment(shown_.slot, FromWx(commentText_->GetValue()));
}

}  // namespace kestal
