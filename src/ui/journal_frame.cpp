/*
 * Turns the filter controls into an EventFilter, sends it to the station core and shows the answer
 * in a virtual list. Query starts a round and ShowRows puts its ids and first page in place; after
 * that, drawing drives the reading: JournalList asks CellText, which asks EventAt, which has
 * FetchAround request a page that is missing. ids_, cache_ and asked_ belong together and are
 * replaced together, and query_ ties each answer to its round. Answers arrive through callbacks
 * that hold the window weakly, so closing it while one is pending does no harm.
 */
#include "ui/journal_frame.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/gdicmn.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>
#include <ctime>

#include "network/out_of_limits.h"
#include "network/station_core.h"
#include "platform/prompter.h"
#include "ui/message_box.h"
#include "ui/wx_text.h"

namespace kestal {

// The list in virtual mode: its rows' texts come from the window.
class JournalList : public wxListCtrl {
public:
    JournalList(wxWindow* parent, JournalFrame& frame)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL),
          frame_(frame) {}

protected:
    // Const here, yet drawing a cell can change the frame: CellText may start a fetch when the
    // row's event is not in the cache.
    wxString OnGetItemText(long row, long column) const override { return frame_.CellText(row, column); }

private:
    JournalFrame& frame_;
};

namespace {

// One column of the list: its header, its width before fitting, and the key the journal sorts by
// when the header is clicked.
struct ColumnInfo {
    const wchar_t* title;
    int width;
    EventColumn order;
};

// Indexed by JournalFrame::Column, so the entries must keep the order of that enum; a swapped pair
// would put texts under the wrong header and sort by the wrong key.
const ColumnInfo kColumns[JournalFrame::kColumnCount] = {
    {L"Начало", 150, EventColumn::Begin},       {L"Конец", 150, EventColumn::End},
    {L"Длительность", 110, EventColumn::Duration}, {L"Блок", 100, EventColumn::Unit},
    {L"Место", 50, EventColumn::Slot},          {L"Параметр", 160, EventColumn::Parameter},
    {L"Событие", 115, EventColumn::Kind},       {L"Худшее значение", 135, EventColumn::Worst},
    {L"Границы", 105, EventColumn::Bounds},     {L"Состояние", 200, EventColumn::State},
    {L"Отметки", 170, EventColumn::Marks},
};

// Filter casts the position less one to EventKind, so the texts after the first must follow the
// order of that enum.
const wxString kKindChoices[] = {L"Все события", L"Вне границ", L"Нет ответа", L"Перезапуск",
                                 L"Плата установлена", L"Плата снята"};
// The marks to filter by, in the order of EventMark after "all".
const wxString kMarkChoices[] = {L"Все отметки", L"Подавленные", L"Обслуживание", L"Неустойчивые"};
const wxString kPeriodChoices[] = {L"За все время", L"За сутки", L"За неделю", L"За месяц", L"За год"};
// Runs parallel to kPeriodChoices. The leading 0 only holds the place of the entry without a time
// limit, which Filter never looks up.
constexpr int64_t kPeriodSeconds[] = {0, 86400, 7 * 86400, 31 * 86400, 366 * 86400};
// How many events are read at once: the page of a row that is drawn.
constexpr size_t kPage = 200;

}  // namespace

JournalFrame::JournalFrame(wxWindow* parent, StationCore& core, OpenBoard openBoard, Acknowledged acknowledged)
    : wxFrame(parent, wxID_ANY, L"Журнал событий", wxDefaultPosition, wxDefaultSize),
      core_(core),
      view_(core.View()),
      openBoard_(std::move(openBoard)),
      acknowledged_(std::move(acknowledged)) {
    // The controls come first: Query reads its filter from them, and the size set below needs the
    // fitted widths of the list's columns.
    BuildControls();
    Query();
    // Every column in view where the screen allows it: the list's borders and its scroll bar beside them.
    constexpr int kListFrame = 40;
    const wxRect screen = wxGetClientDisplayRect();
    SetSize(wxSize(std::min(ColumnsWidth() + FromDIP(kListFrame), screen.width), std::min(FromDIP(600), screen.height)));
}

JournalFrame::~JournalFrame() = default;

void JournalFrame::BuildControls() {
    auto* filters = new wxBoxSizer(wxHORIZONTAL);
    activeOnly_ = new wxCheckBox(this, wxID_ANY, L"Только активные");
    unackedOnly_ = new wxCheckBox(this, wxID_ANY, L"Только не квитированные");
    unitChoice_ = new wxChoice(this, wxID_ANY);
    kindChoice_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, static_cast<int>(std::size(kKindChoices)), kKindChoices);
    markChoice_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, static_cast<int>(std::size(kMarkChoices)), kMarkChoices);
    periodChoice_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, static_cast<int>(std::size(kPeriodChoices)), kPeriodChoices);
    kindChoice_->SetSelection(0);
    markChoice_->SetSelection(0);
    periodChoice_->SetSelection(0);
    FillUnitChoice();
    // The list's type is spelled out because the pointers are of different classes and no common
    // type would be deduced.
    for (wxWindow* control : std::initializer_list<wxWindow*>{activeOnly_, unackedOnly_, unitChoice_, kindChoice_, markChoice_, periodChoice_})
        filters->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    const auto requery = [this](wxCommandEvent&) { Query(); };
    activeOnly_->Bind(wxEVT_CHECKBOX, requery);
    unackedOnly_->Bind(wxEVT_CHECKBOX, requery);
    unitChoice_->Bind(wxEVT_CHOICE, requery);
    kindChoice_->Bind(wxEVT_CHOICE, requery);
    markChoice_->Bind(wxEVT_CHOICE, requery);
    periodChoice_->Bind(wxEVT_CHOICE, requery);

    list_ = new JournalList(this, *this);
    for (int c = 0; c < kColumnCount; ++c) list_->AppendColumn(kColumns[c].title, wxLIST_FORMAT_LEFT, kColumns[c].width);
    // The columns that hold one of a few texts are as wide as the widest of them.
    std::vector<wxString> kinds(std::begin(kKindChoices) + 1, std::end(kKindChoices));
    // The first choice, which stands for all kinds, is left out above since no cell ever shows it.
    FitColumnTo(kKind, kinds);
    std::vector<wxString> states;
    // Builds the state text of all eight combinations of quiet, active and acknowledged. A new
    // event counts as active and unacknowledged until end and ackedAt are given a value.
    for (const bool quiet : {false, true}) {
        for (const bool active : {false, true}) {
            for (const bool acknowledged : {false, true}) {
                JournalEvent event;
                event.quiet = quiet;
                if (!active) event.end = 0;
                if (acknowledged) event.ackedAt = 0;
                states.push_back(ToWx(EventStateText(event)));
            }
        }
    }
    FitColumnTo(kState, states);
    // A click on the header beside the last column reports column -1; the range check keeps such a
    // value from being cast to Column and used as an index into kColumns.
    list_->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) {
        if (event.GetColumn() >= 0 && event.GetColumn() < kColumnCount) SortBy(static_cast<Column>(event.GetColumn()));
    });
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) { OnActivated(event.GetIndex()); });

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Captures by reference, which is fine only because it is called within this method. The
    // action itself is moved into the button's handler and lives as long as the button.
    auto addButton = [&](const wchar_t* label, std::function<void()> action) {
        auto* button = new wxButton(this, wxID_ANY, label);
        button->Bind(wxEVT_BUTTON, [action = std::move(action)](wxCommandEvent&) { action(); });
        buttons->Add(button, 0, wxALL, 5);
    };
    addButton(L"Квитировать выбранные", [this] { AcknowledgeSelected(); });
    addButton(L"Квитировать все показанные", [this] { AcknowledgeShown(); });
    addButton(L"Экспорт в CSV...", [this] { OnExport(); });
    addButton(L"Обновить", [this] { Query(); });
    countText_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
    buttons->Add(countText_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(filters, 0, wxEXPAND);
    sizer->Add(list_, 1, wxEXPAND | wxALL, 5);
    sizer->Add(buttons, 0, wxEXPAND);
    SetSizer(sizer);
}

// Only ever widens, since the present width is the starting value. At 100% scaling a column of 115
// with a text 120 wide becomes 136, while a text 90 wide leaves it at 115.
void JournalFrame::FitColumnTo(Column column, const std::vector<wxString>& texts) {
    // The list leaves a margin on either side of a cell's text.
    constexpr int kCellMargins = 16;
    int width = list_->GetColumnWidth(column);
    for (const wxString& text : texts) width = std::max(width, list_->GetTextExtent(text).x + FromDIP(kCellMargins));
    list_->SetColumnWidth(column, width);
}

int JournalFrame::ColumnsWidth() const {
    int width = 0;
    for (int c = 0; c < kColumnCount; ++c) width += list_->GetColumnWidth(c);
    return width;
}

// Fills the choice and unitChoiceIds_ in step, so that an entry's position finds its units. A
// group with units 3 and 5 gives the entries {}, {3, 5}, {3} and {5}. The selection is carried
// over by its text, because positions shift when groups or units come and go.
void JournalFrame::FillUnitChoice() {
    const int chosen = unitChoice_->GetSelection();
    const wxString chosenText = chosen == wxNOT_FOUND ? wxString() : unitChoice_->GetString(chosen);
    unitChoice_->Clear();
    unitChoiceIds_.clear();
    unitChoice_->Append(L"Все блоки");
    unitChoiceIds_.push_back({});
    for (const GroupParam& group : view_->Groups()) {
        std::vector<int> ids;
        for (const auto& [id, node] : group.nodes) ids.push_back(id);
        unitChoice_->Append(L"Группа: " + ToWx(group.name));
        unitChoiceIds_.push_back(ids);
        for (const auto& [id, node] : group.nodes) {
            unitChoice_->Append(L"    " + ToWx(node.name));
            unitChoiceIds_.push_back({id});
        }
    }
    // Falls back to the first entry, all units, on the first filling and when the chosen group or
    // unit is gone.
    const int again = chosenText.empty() ? wxNOT_FOUND : unitChoice_->FindString(chosenText);
    unitChoice_->SetSelection(again == wxNOT_FOUND ? 0 : again);
}

// Reads the controls afresh for each query. Position 0 of a choice sets nothing in the filter, so
// that criterion does not narrow the result.
EventFilter JournalFrame::Filter() const {
    EventFilter filter;
    filter.activeOnly = activeOnly_->GetValue();
    filter.unacknowledgedOnly = unackedOnly_->GetValue();
    const int unit = unitChoice_->GetSelection();
    // An empty list of units means no restriction, hence the id -1 below: without it an empty
    // group would show the events of every unit.
    if (unit > 0 && static_cast<size_t>(unit) < unitChoiceIds_.size()) {
        filter.units = unitChoiceIds_[unit];
        if (filter.units.empty()) filter.units.push_back(-1);  // an empty group: nothing
    }
    if (const int kind = kindChoice_->GetSelection(); kind > 0) filter.kind = static_cast<EventKind>(kind - 1);
    if (const int mark = markChoice_->GetSelection(); mark > 0) filter.mark = static_cast<EventMark>(mark - 1);
    // Counted back from the moment of the query, so the period moves along with each reading.
    // Position 2 gives the present less 604800 seconds.
    if (const int period = periodChoice_->GetSelection(); period > 0)
        filter.since = static_cast<int64_t>(std::time(nullptr)) - kPeriodSeconds[period];
    return filter;
}

// Raising query_ first makes every answer still under way stale. When filters are changed quickly,
// only the answer to the last query reaches ShowRows; the rows shown before stay until then.
void JournalFrame::Query() {
    const int query = ++query_;
    core_.QueryJournal(Filter(), kColumns[sortColumn_].order, ascending_, kPage,
                       [self = wxWeakRef<JournalFrame>(this), query](JournalRows rows) {
                           if (self && self->query_ == query) self->ShowRows(std::move(rows));
                       });
}

// Replaces the whole state of the list. The ids must be in place before SetItemCount, as the list
// may ask for texts from then on. Page 0 is entered as asked for because its events came with the
// answer.
void JournalFrame::ShowRows(JournalRows rows) {
    open_ = rows.open;
    ids_ = std::move(rows.ids);
    cache_.clear();
    asked_.clear();
    for (JournalEvent& event : rows.first) cache_[event.id] = std::move(event);
    asked_.insert(0);
    list_->SetItemCount(static_cast<long>(ids_.size()));
    // The row count may be the same as before while the rows differ, so a redraw is requested in
    // any case.
    list_->Refresh();
    countText_->SetLabel(open_ ? wxString::Format(L"Событий: %zu", ids_.size())
                               : wxString(L"Журнал событий не открывается"));
    Layout();
}

// The unit choice is refilled from the new view before the query, so that the filter carries the
// ids the units have now.
void JournalFrame::Reload() {
    view_ = core_.View();
    FillUnitChoice();
    Query();
}

// Returns a copy, so later changes to the cache do not touch it. None means either a row past the
// end, which asks for nothing, or an event not read yet, whose page is then requested. A negative
// row from the list turns into a huge index and ends in the first case.
std::optional<JournalEvent> JournalFrame::EventAt(size_t row) {
    if (row >= ids_.size()) return std::nullopt;
    const auto found = cache_.find(ids_[row]);
    if (found != cache_.end()) return found->second;
    FetchAround(row);
    return std::nullopt;
}

// Pages start at multiples of kPage: row 437 belongs to the page from 400 to 599, cut short at the
// end of the list.
void JournalFrame::FetchAround(size_t row) {
    // The list draws a screen of rows at a time: the page around the row is asked for, once per query.
    const size_t first = row / kPage * kPage;
    // Each cell drawn in a missing row comes through here; the set lets the first one ask and
    // turns the others away.
    if (!asked_.insert(first).second) return;
    const size_t last = std::min(ids_.size(), first + kPage);
    std::vector<int64_t> page(ids_.begin() + static_cast<std::ptrdiff_t>(first),
                              ids_.begin() + static_cast<std::ptrdiff_t>(last));
    // The page's bounds and the query number are captured by value, as ids_ may be another list
    // when the answer comes. RefreshItems takes an inclusive last row, hence the less one.
    core_.FetchEvents(std::move(page), [self = wxWeakRef<JournalFrame>(this), query = query_, first,
                                        last](std::vector<JournalEvent> events) {
        if (!self || self->query_ != query) return;
        self->EventsFetched(std::move(events));
        self->list_->RefreshItems(static_cast<long>(first), static_cast<long>(last) - 1);
    });
}

// Keeps the cache bounded while the operator scrolls through a long journal: above 4000 events it
// is emptied before the new page goes in. asked_ must be emptied with it, or the dropped pages
// could never be requested again and their rows would stay blank.
void JournalFrame::EventsFetched(std::vector<JournalEvent> events) {
    if (cache_.size() > 20 * kPage) {
        cache_.clear();
        asked_.clear();
    }
    for (JournalEvent& event : events) cache_[event.id] = std::move(event);
}

// Gives an empty text while the event is being fetched; the redraw after the fetch fills the cell
// in.
wxString JournalFrame::CellText(long row, long column) {
    const std::optional<JournalEvent> event = EventAt(static_cast<size_t>(row));
    if (!event) return wxEmptyString;
    // Only out-of-limits events have a parameter and bounds to show. For other kinds the parameter
    // column names the board and the bounds stay blank.
    const bool reading = event->kind == EventKind::OutOfLimits;
    switch (static_cast<Column>(column)) {
        case kBegin: return ToWx(JournalTimeText(event->begin));
        case kEnd: return event->end ? ToWx(JournalTimeText(*event->end)) : wxString(L"—");
        case kDuration: return ToWx(DurationText(*event, std::time(nullptr)));
        case kUnit: return ToWx(event->unitName);
        // Slot 0 stands for no particular board and is left blank.
        case kSlot: return event->slot ? wxString::Format("%d", event->slot) : wxString();
        case kParameter: return ToWx(reading ? event->parameter : event->board);
        case kKind: return ToWx(EventKindText(event->kind));
        case kWorst: return event->worst ? ToWx(FormatReading(*event->worst)) : wxString();
        case kBounds:
            return reading ? ToWx(FormatReading(event->limits.first) + " … " + FormatReading(event->limits.second))
                           : wxString();
        case kState: return ToWx(EventStateText(*event));
        case kMarks: return ToWx(EventMarksText(*event));
        case kColumnCount: break;
    }
    return wxEmptyString;
}

// The same column again reverses the order, another column starts ascending. As the window opens
// on the begin column descending, a first click there puts the oldest events on top.
void JournalFrame::SortBy(Column column) {
    ascending_ = column == sortColumn_ ? !ascending_ : true;
    sortColumn_ = column;
    Query();
}

// Setting the value from code raises no checkbox event, so the query has to be started here.
void JournalFrame::SetActiveOnly(bool on) {
    activeOnly_->SetValue(on);
    Query();
}

void JournalFrame::SetUnacknowledgedOnly(bool on) {
    unackedOnly_->SetValue(on);
    Query();
}

// Translates the selected rows to event ids at once, because row numbers lose their meaning with
// the next query. Without a selection nothing is sent.
void JournalFrame::AcknowledgeSelected() {
    std::vector<int64_t> chosen;
    for (long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list_->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        if (static_cast<size_t>(row) < ids_.size()) chosen.push_back(ids_[row]);
    if (chosen.empty()) return;
    Acknowledge(std::move(chosen));
}

// Takes every id of the current result, including rows never scrolled to. The ids are copied,
// since the list still draws from them.
void JournalFrame::AcknowledgeShown() {
    if (ids_.empty()) return;
    Acknowledge(ids_);
}

// Rows and owner are brought up to date only once the core has answered. If the window is gone by
// then, neither happens, though the request was already made.
void JournalFrame::Acknowledge(std::vector<int64_t> ids) {
    core_.Acknowledge(std::move(ids), [self = wxWeakRef<JournalFrame>(this)](int) {
        if (!self) return;
        self->Query();
        if (self->acknowledged_) self->acknowledged_();
    });
}

// Does nothing for a row that is still blank; looking it up requests its page, so a later double
// click works.
void JournalFrame::OnActivated(long row) {
    const std::optional<JournalEvent> event = EventAt(static_cast<size_t>(row));
    if (event && openBoard_) openBoard_(event->unitId, event->slot);
}

// Hands over the ids in the order shown, so the events need not have been read into the cache.
void JournalFrame::ExportShown(const std::filesystem::path& file, std::function<void(std::string why)> done) {
    core_.ExportJournal(ids_, file, std::move(done));
}

void JournalFrame::OnExport() {
    wxFileDialog chooser(this, L"Сохранить файл в...", wxEmptyString, L"журнал.csv", "CSV (*.csv)|*.csv",
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK) return;
    const std::string file = FromWx(chooser.GetPath());
    // Captures the path alone and not the window, so a failure is reported even when the journal
    // has been closed meanwhile. Success, an empty reason, stays silent.
    ExportShown(file, [file](const std::string& why) {
        if (!why.empty()) ShowNotice("Не удалось записать файл " + file + ": " + why, kCaptionWarning);
    });
}

}  // namespace kestal
