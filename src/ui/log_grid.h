#pragma once
// log_grid::LogGrid: the grid under the tree that lists the readings of the last poll that lie outside
// their limits, one row per reading (LogRecord, built by the core), or one row "OK!" across all seven
// columns when there is none. Until the first poll it has no rows at all: only its column labels, no
// verdict. It keeps no history: each poll replaces its whole content. Nothing in it can be edited; it
// takes the size its parent gives it and scrolls its rows within it.
//
// The rows are not copied into cells: the grid's table reads the records of the last poll where they
// are, so a poll of thousands of rows is shown at once. What takes time with many rows is measuring
// their texts to fit the columns and, where texts wrap, the rows' heights; that runs in slices of a few
// milliseconds, the first at once and the rest from idle time, so that the event loop never waits long.
// A new poll drops the unfinished fitting of the last one and starts its own.
//
// The main window owns it (as the lower pane of its splitter) and hands it the rows of every poll
// (ShowPoll).
#include <wx/grid.h>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "network/out_of_limits.h"

namespace kestal::log_grid {

class LogTable;

class LogGrid : public wxGrid {
public:
    explicit LogGrid(wxWindow* parent);
    ~LogGrid() override;

    // The refresh after a poll: the rows of the last poll go, one row per record comes (or the row
    // "OK!" when there is none), and the grid starts fitting its columns and rows to the new texts.
    void ShowPoll(const std::vector<OutOfLimitRow>& rows);

    // Rows written by the last poll; 0 before the first.
    int UsedRows() const;
    // False before the first poll: no poll, no verdict.
    bool OkShown() const;
    // True once the columns and rows are fitted to the texts of the last poll.
    bool Fitted() const { return step_ == Step::Done; }

protected:
    // The grid's own best size measures every cell's text again, which takes long with many rows; this
    // one adds up the sizes in place (the columns' measured widths once they are known), which the
    // fitting keeps up to date.
    wxSize DoGetBestSize() const override;

private:
    static constexpr int kColumns = 7;
    enum class Step { Widths, Heights, Done };

    void ShowOk();
    void FitColumns();
    void StartFitting();
    void OnIdle(wxIdleEvent& event);
    // Measures rows until the slice's time is up or the step is done; moves on to the next step.
    void FitSlice();
    bool MeasureWidths(wxDC& dc);
    // The rows' heights for the wrapped texts, by the grid's own fitting of a row.
    bool FitHeights();
    // Puts the measured widths in place and shares the grid's width among them; true when texts wrap
    // (the rows' heights then follow the wrapped texts).
    bool ApplyColumnWidths();
    int MeasuredWidth(wxDC& dc, int row, int column);

    LogTable* table_ = nullptr;  // owned by the grid
    Step step_ = Step::Done;
    int nextRow_ = 0;
    bool wrappedHeights_ = false;  // the rows' heights were fitted to wrapped texts since the last poll
    std::array<int, kColumns> natural_{};  // each column's width for its label and its longest text
    // What a text measured in each column: most texts repeat from row to row.
    std::array<std::unordered_map<std::string, int>, kColumns> measured_;
};

}  // namespace kestal::log_grid
