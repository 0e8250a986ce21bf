#pragma once
// ChangeNodeDlg: the modal dialog in which the operator looks at one unit: its current boards (slot,
// name, polled or not) and its former boards, the latest readings of the board chosen with their
// limits, the unit's SNMP community and timing (the wait for one try in milliseconds and the tries after
// it) and a comment per board. From it the operator reads a board at
// once, asks for a graph of one parameter or a CSV export of the board, sets limits (BoundDlg), changes
// the polled boards, the community and the comment, and opens the unit's web pages.
//
// Graphs and exports are not drawn here: a "График" button or "Экспорт данных в csv" queues
// EVT_NODE_GRAPH / EVT_NODE_EXPORT (unit_dialog_requests.h) to the dialog itself, for handlers its opener bound
// on it. The dialog owns each request's NodeRequestData and frees it when it is destroyed: handlers read
// it and must not delete it.
//
// The dialog names every board by its slot (a former board by its slot and type): a poll that finds
// new boards while it is open moves none of its actions to another board.
//
// The dialog reads the station core's latest view and hands every change (polled boards, community,
// comment, limits) and every board read to the core, which runs them after the work queued before (a
// running poll); it opens at once whatever the core is doing. A board read (an automatic read of a
// polled board without readings, "Получить параметры") shows the board's last readings meanwhile, with
// a line saying that it is being read, and the table is filled again when the read is back. The table
// shows one row per parameter of the board's type once the board
// has readings, with the limits in effect around the label and a reading outside them in red; a
// reading the unit did not give shows "N/A". A line above the table says why it shows no readings: the
// unit did not answer the read (every value "N/A", and the board is not read again by itself while the
// dialog is open), or the board has not been read (not polled, or the unit unavailable).
//
// The table is fitted every time it is filled, and scrolls when it is larger than the screen leaves
// room for (limits with many digits around long labels on a small screen).
//
// A comment typed and not saved is offered for saving ("Сохранить комментарий?") before another board
// is shown.
//
// A unit without boards of either kind gets a line ("   Блок недоступен!   " or "   В блоке нет
// поддерживаемых плат!   ") and "Закрыть"; one that never answered also its community, the likeliest
// reason for its silence, to mend it, and its timing. A timing out of range (50 to 60000 ms, 0 to 10
// tries) or not a whole number is refused with a box that names the range.
//
// "Доступен через" names the unit this one is reached through (UpstreamChoice), and shows its group's
// setting when the group has one; the core refuses a chain that would close on itself, and the dialog
// shows its words. It is there in both forms of the dialog: a silent unit is where it matters most.
#include <wx/dialog.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/unit_boards.h"
#include "network/node_param.h"
#include "ui/unit_dialog_requests.h"

class wxButton;
class wxCheckBox;
class wxFlexGridSizer;
class wxRadioButton;
class wxScrolledWindow;
class wxSizer;
class wxStaticBoxSizer;
class wxStaticText;
class wxTextCtrl;

namespace kestal {

class StationCore;
class StationView;
class UpstreamChoice;

class ChangeNodeDlg : public wxDialog {
public:
    // `slot`: the current board shown first (the first one when the unit has no board there).
    ChangeNodeDlg(wxWindow* parent, const std::string& title, NodeParam node, StationCore& core, int slot = -1);
    ~ChangeNodeDlg() override;

private:
    wxStaticText* availability_ = nullptr;
    void BuildUnavailable();
    // The unit's availability from the alarm journal, shown once the core has read it.
    wxStaticText* BuildAvailability();
    void ShowAvailability(const std::string& text);
    void BuildLayout(size_t shownRow);
    wxSizer* BuildBoardList(wxWindow* box);
    wxStaticBoxSizer* BuildFormerBoards(wxWindow* box);
    wxSizer* BuildCommentRow(wxWindow* box);
    wxStaticBoxSizer* BuildSnmpBox();
    wxStaticBoxSizer* BuildUpstreamBox();
    wxStaticBoxSizer* BuildParamBox();
    wxButton* AddButton(wxWindow* box, const wchar_t* label, void (ChangeNodeDlg::*handler)(wxCommandEvent&),
                        long style = 0);

    const StationView& View() const;
    // Fills the table with the readings of the current board shown, and has it read when `force` is
    // set, or when it has no readings, is polled and the unit's model is known.
    bool GetLastParams(bool force);
    // Fills the table with the parameter names of the former board shown.
    void GetOldTable();
    // Hands a read of the board in `slot` to the core; BoardRead takes the answer (nullopt: the unit
    // answered no request).
    void RequestRead(int slot);
    void BoardRead(int slot, const std::optional<BoardReadings>& readings);
    // The comment of the board in `slot`: the one saved in this dialog, else the stored one.
    std::string CommentOf(int slot) const;
    void SaveComment(int slot, const std::string& text);
    void AddGraphButton(int param);
    // The line above the table; hidden when `text` is empty.
    void ShowNote(const std::string& text);
    // Fits the dialog to the table just filled, now and once the toolkit has shown its new windows.
    void TableFilled();
    // Sizes the table to its rows, but no larger than the screen leaves room for: beyond that it scrolls.
    void FitTable();
    // Asks whether to keep the comment typed for the board shown when it differs from the stored one.
    void OfferToSaveComment();
    void PostRequest(const wxEventType& type, int integer);
    size_t CurrentCount() const { return slots_.size(); }

    void OnCurrentBoard(wxCommandEvent& event);
    void OnFormerBoard(wxCommandEvent& event);
    void OnReadBoard(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnSetBounds(wxCommandEvent& event);
    void OnOpenBrowser(wxCommandEvent& event);
    void OnSetPolled(wxCommandEvent& event);
    void OnSaveCommunity(wxCommandEvent& event);
    void OnSaveTiming(wxCommandEvent& event);
    void OnSaveUpstream(wxCommandEvent& event);
    void OnSaveComment(wxCommandEvent& event);

    std::vector<int> slots_;  // the current boards' slots, in row order
    BoardKey shown_;           // the board shown: a current board by its slot, a former one with its type
    StationCore& core_;
    wxFlexGridSizer* paramGrid_ = nullptr;
    wxWindow* paramBox_ = nullptr;             // the static box "Параметры платы"
    wxStaticText* tableNote_ = nullptr;       // inside it, above the table: why it shows no readings
    wxScrolledWindow* paramPanel_ = nullptr;  // inside it, the table's windows
    wxSizer* leftColumn_ = nullptr;
    wxTextCtrl* commentText_ = nullptr;
    wxTextCtrl* communityText_ = nullptr;
    wxTextCtrl* timeoutText_ = nullptr;  // the wait for one try, ms
    wxTextCtrl* retriesText_ = nullptr;  // the tries after the first one
    UpstreamChoice* upstreamChoice_ = nullptr;
    NodeParam node_;
    std::vector<wxRadioButton*> radios_;
    std::vector<wxCheckBox*> checks_;
    BoardList oldBoards_;
    int nodeId_;
    wxButton* readButton_ = nullptr;  // "Получить параметры": current boards only
    std::set<int> unanswered_;        // slots whose last read in this dialog the unit did not answer
    std::set<int> answered_;          // slots read in this dialog with an answer
    std::set<int> reading_;           // slots whose read is on its way
    std::map<int, std::string> savedComments_;  // by slot: saved here, perhaps not stored yet
    bool fitWhenPainted_ = false;               // the table is fitted again once it has been painted
    std::vector<std::unique_ptr<NodeRequestData>> requests_;
};

}  // namespace kestal
