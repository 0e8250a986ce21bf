#pragma once
// JournalFrame: the alarm journal's window ("Журнал событий"). A list in virtual mode, so that a
// million events open at once: the window holds the ids the filters take, in the chosen order, and
// reads the rows it shows from the journal as they are drawn.
//
// Filters: active only, unacknowledged only, a unit or a group, a kind of event, a period. A click on
// a column header sorts by it (a second click the other way). The operator acknowledges the selected
// events or all shown, and exports what is shown to CSV (the readings export's rules). A double click
// (or Enter) on an event opens the unit dialog on its board.
//
// The window reads, acknowledges and exports through the station core, which asks the journal on a
// thread of its own (also while a poll runs) and answers here: a query gives the ids and the events of
// the first screen; rows drawn beyond them are blank until their events are back. It reads again after
// each poll and when the operator asks; an answer to a query given up meanwhile is dropped.
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/event_filter.h"
#include "model/journal_event.h"
#include "network/journal_rows.h"
#include "network/station_view.h"

class wxCheckBox;
class wxChoice;
class wxStaticText;

namespace kestal {

class JournalList;
class StationCore;

class JournalFrame : public wxFrame {
public:
    // Opens the unit dialog of a unit on a board (slot 0: its first board).
    using OpenBoard = std::function<void(int unitId, int slot)>;
    // Called after the operator acknowledged events: the tree and the tray show the journal's states.
    using Acknowledged = std::function<void()>;

    JournalFrame(wxWindow* parent, StationCore& core, OpenBoard openBoard, Acknowledged acknowledged);
    ~JournalFrame() override;

    // Reads the events again with the filters as they are, in the core's latest view (after a poll).
    void Reload();

    // What the window shows, for tests: the number of rows, and one row's event (none while it is not
    // back from the journal: it is asked for then).
    size_t RowCount() const { return ids_.size(); }
    std::optional<JournalEvent> EventAt(size_t row);

    // The columns, in order.
    enum Column { kBegin, kEnd, kDuration, kUnit, kSlot, kParameter, kKind, kWorst, kBounds, kState, kMarks, kColumnCount };

    // The commands of the buttons, for tests.
    void AcknowledgeSelected();
    void AcknowledgeShown();
    void SortBy(Column column);
    void SetActiveOnly(bool on);
    void SetUnacknowledgedOnly(bool on);
    // Writes the events shown to `file`; `done` gets "" when written, else the reason.
    void ExportShown(const std::filesystem::path& file, std::function<void(std::string why)> done);

private:
    friend class JournalList;
    void BuildControls();
    void FillUnitChoice();
    // Widens `column` so that each of `texts` fits in it.
    void FitColumnTo(Column column, const std::vector<wxString>& texts);
    // The widths of all columns together.
    int ColumnsWidth() const;
    EventFilter Filter() const;
    void Query();
    void ShowRows(JournalRows rows);
    // Asks the core for the events of the rows around `row`.
    void FetchAround(size_t row);
    void EventsFetched(std::vector<JournalEvent> events);
    void Acknowledge(std::vector<int64_t> ids);
    wxString CellText(long row, long column);
    void OnActivated(long row);
    void OnExport();

    StationCore& core_;
    std::shared_ptr<const StationView> view_;
    OpenBoard openBoard_;
    Acknowledged acknowledged_;
    JournalList* list_ = nullptr;
    wxCheckBox* activeOnly_ = nullptr;
    wxCheckBox* unackedOnly_ = nullptr;
    wxChoice* unitChoice_ = nullptr;
    wxChoice* kindChoice_ = nullptr;
    wxChoice* markChoice_ = nullptr;
    wxChoice* periodChoice_ = nullptr;
    wxStaticText* countText_ = nullptr;
    std::vector<std::vector<int>> unitChoiceIds_;  // the units of each entry of the unit choice
    std::vector<int64_t> ids_;                     // the rows, in the order shown
    std::map<int64_t, JournalEvent> cache_;        // events read for the rows drawn
    std::set<size_t> asked_;                       // the first rows of the pages asked for in this query
    int query_ = 0;                                // the query the rows are of; answers to others are dropped
    bool open_ = true;                             // the journal could be opened
    Column sortColumn_ = kBegin;
    bool ascending_ = false;  // the newest first
};

}  // namespace kestal
