#include "ui/log_grid.h"

#include "ui/wx_text.h"

namespace kestal::log_grid {

namespace {

constexpr int kMaxHeight = 200;

}  // namespace

LogGrid::LogGrid(wxWindow* parent)
    : wxGrid(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid") {
    SetRowLabelSize(0);
    CreateGrid(1, columns, wxGridSelectCells);
    SetMaxSize(wxSize(-1, kMaxHeight));
    for (int column = 0; column < columns; ++column) SetColLabelValue(column, ToWx(kLogColumns[column]));
    ShowOk();
    Fit();
    EnableEditing(false);
}

LogGrid::~LogGrid() = default;

void LogGrid::ShowPoll(const std::vector<LogRecord>& records) {
    DeleteRows(0, usedRows, true);
    if (!records.empty()) AppendRows(static_cast<int>(records.size()), true);
    SetRecords(records);
    // Every column as wide as its label and its longest text, so that none is cut off.
    AutoSizeColumns(false);
    Fit();
}

void LogGrid::ShowOk() {
    usedRows = 1;
    SetCellSize(0, 0, 1, columns);
    SetCellValue(0, 0, ToWx(kAllReadingsOk));
    SetCellAlignment(0, 0, wxALIGN_CENTRE, wxALIGN_CENTRE);
}

void LogGrid::SetRecords(std::vector<LogRecord> records) {
    if (records.empty()) {
        AppendRows(1, true);
        okShown = true;
        ShowOk();
        return;
    }
    okShown = false;
    usedRows = 0;
    for (const LogRecord& record : records) {
        SetRow(record, usedRows);
        ++usedRows;
    }
}

void LogGrid::SetRow(const LogRecord& record, int row) {
    const std::string* texts[] = {&record.unit,  &record.place, &record.parameter, &record.value,
                                  &record.lower, &record.upper, &record.time};
    for (int column = 0; column < columns; ++column) SetCellValue(row, column, ToWx(*texts[column]));
}

}  // namespace kestal::log_grid
