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
// The window reads and acknowledges through a journal connection of its own; the poll writes through
// the core's. It reads again after each poll and when the operator asks. Damage its connection meets
// is the core's to deal with (it sets the journal aside and begins a new one): the window says so and
// calls `damaged` once; after the next view it reads the new journal.
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "journal/journal_db.h"
#include "network/station_view.h"

class wxCheckBox;
class wxChoice;
class wxStaticText;

namespace kestal {

class JournalList;

class JournalFrame : public wxFrame {
public:
    // Opens the unit dialog of a unit on a board (slot 0: its first board).
    using OpenBoard = std::function<void(int unitId, int slot)>;
    // Called after the operator acknowledged events: the tree and the tray show the journal's states.
    using Acknowledged = std::function<void()>;
    // Called once when the window's connection finds the journal damaged.
    using Damaged = std::function<void()>;

    JournalFrame(wxWindow* parent, std::shared_ptr<const StationView> view, OpenBoard openBoard,
                 Acknowledged acknowledged, Damaged damaged = {});
    ~JournalFrame() override;

    // Reads the events again with the filters as they are (after a poll, a new view).
    void Reload(std::shared_ptr<const StationView> view);

    // What the window shows, for tests: the number of rows, and one row's event.
    size_t RowCount() const { return ids_.size(); }
    std::optional<JournalEvent> EventAt(size_t row);
    int64_t IdAt(size_t row) const { return row < ids_.size() ? ids_[row] : 0; }

    // The columns, in order.
    enum Column { kBegin, kEnd, kDuration, kUnit, kSlot, kParameter, kKind, kWorst, kBounds, kState, kColumnCount };

    // The commands of the buttons, for tests.
    void AcknowledgeSelected();
    void AcknowledgeShown();
    void SortBy(Column column);
    void SetActiveOnly(bool on);
    void SetUnacknowledgedOnly(bool on);
    std::string ExportShown(const std::filesystem::path& file);  // "" when written, else the reason

private:
    friend class JournalList;
    void BuildControls();
    void FillUnitChoice();
    EventFilter Filter() const;
    void Query();
    wxString CellText(long row, long column);
    void OnActivated(long row);
    void OnExport();
    // Tells the owner of damage the connection met, once per connection.
    void NoticeDamage();

    std::shared_ptr<const StationView> view_;
    std::unique_ptr<JournalDb> journal_;
    OpenBoard openBoard_;
    Acknowledged acknowledged_;
    Damaged damaged_;
    bool damageTold_ = false;
    JournalList* list_ = nullptr;
    wxCheckBox* activeOnly_ = nullptr;
    wxCheckBox* unackedOnly_ = nullptr;
    wxChoice* unitChoice_ = nullptr;
    wxChoice* kindChoice_ = nullptr;
    wxChoice* periodChoice_ = nullptr;
    wxStaticText* countText_ = nullptr;
    std::vector<std::vector<int>> unitChoiceIds_;  // the units of each entry of the unit choice
    std::vector<int64_t> ids_;                     // the rows, in the order shown
    std::map<int64_t, JournalEvent> cache_;        // events read for the rows drawn
    Column sortColumn_ = kBegin;
    bool ascending_ = false;  // the newest first
};

}  // namespace kestal
