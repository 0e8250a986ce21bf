#pragma once
// log_grid::LogGrid: the grid under the tree that lists the readings of the last poll that lie outside
// their limits, one row per reading (LogRecord, built by the core), or one row "OK!" across all seven
// columns when there is none. It keeps no history: each poll replaces its whole content. Nothing in it
// can be edited; it grows with its rows up to 200 pixels and scrolls beyond.
//
// The main window owns it (as its parent) and hands it the rows of every poll (ShowPoll).
#include <wx/grid.h>

#include <vector>

#include "network/out_of_limits.h"

namespace kestal::log_grid {

class LogGrid : public wxGrid {
public:
    explicit LogGrid(wxWindow* parent);
    ~LogGrid() override;

    // The refresh after a poll: the rows of the last fill go, one row per record comes (SetRecords),
    // and the grid is fitted to its content.
    void ShowPoll(const std::vector<LogRecord>& records);

    // One row "OK!" spanning every column, centred.
    void ShowOk();
    // The rows of one poll, from row 0; with none, appends one row and shows "OK!".
    void SetRecords(std::vector<LogRecord> records);
    // The record's seven texts into the cells of `row`.
    void SetRow(const LogRecord& record, int row);

    // Rows written by the last fill.
    int UsedRows() const { return usedRows; }
    bool OkShown() const { return okShown; }

private:
    void FitColumns();

    int usedRows = 0;
    int columns = 7;
    bool okShown = true;
};

}  // namespace kestal::log_grid
