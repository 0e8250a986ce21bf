#include "ui/log_grid.h"

#include <algorithm>

#include "ui/wx_text.h"

namespace kestal::log_grid {

namespace {

constexpr int kMaxHeight = 200;
constexpr int kParameterColumn = 2;
constexpr int kMinParameterWidth = 120;

}  // namespace

LogGrid::LogGrid(wxWindow* parent)
    : wxGrid(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid") {
    SetRowLabelSize(0);
    CreateGrid(1, columns, wxGridSelectCells);
    SetMaxSize(wxSize(-1, kMaxHeight));
    for (int column = 0; column < columns; ++column) SetColLabelValue(column, ToWx(kLogColumns[column]));
    // Long parameter captions wrap within their column rather than being cut off.
    auto* wrapping = new wxGridCellAttr;
    wrapping->SetRenderer(new wxGridCellAutoWrapStringRenderer);
    SetColAttr(kParameterColumn, wrapping);
    ShowOk();
    Fit();
    EnableEditing(false);
}

LogGrid::~LogGrid() = default;

void LogGrid::ShowPoll(const std::vector<LogRecord>& records) {
    DeleteRows(0, usedRows, true);
    if (!records.empty()) AppendRows(static_cast<int>(records.size()), true);
    SetRecords(records);
    FitColumns();
    Fit();
}

void LogGrid::FitColumns() {
    // Every column as wide as its label and its longest text; the parameter column, whose captions are
    // the longest, takes what is left of the grid's width or gives up what is missing, and then wraps
    // its captions, so that all seven columns stay readable in the window's width.
    AutoSizeColumns(false);
    int used = 0;
    for (int column = 0; column < columns; ++column) used += GetColSize(column);
    const int available = GetClientSize().x;
    if (available <= 0) return;
    const int natural = GetColSize(kParameterColumn);
    const int fitted = std::max(natural + available - used, FromDIP(kMinParameterWidth));
    SetColSize(kParameterColumn, fitted);
    if (fitted < natural) AutoSizeRows(false);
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
