#include "ui/log_grid.h"

#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

#include "ui/wx_text.h"

namespace kestal::log_grid {

namespace {

constexpr int kMaxHeight = 200;
constexpr int kUnitColumn = 0;
constexpr int kParameterColumn = 2;
constexpr int kMinWrappedWidth = 80;

}  // namespace

LogGrid::LogGrid(wxWindow* parent)
    : wxGrid(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid") {
    SetRowLabelSize(0);
    CreateGrid(1, columns, wxGridSelectCells);
    SetMaxSize(wxSize(-1, kMaxHeight));
    for (int column = 0; column < columns; ++column) SetColLabelValue(column, ToWx(kLogColumns[column]));
    // Long names and captions wrap within their column rather than being cut off.
    for (int column : {kUnitColumn, kParameterColumn}) {
        auto* wrapping = new wxGridCellAttr;
        wrapping->SetRenderer(new wxGridCellAutoWrapStringRenderer);
        SetColAttr(column, wrapping);
    }
    ShowOk();
    Fit();
    EnableEditing(false);
    // The columns follow the width the window gives the grid, once it is laid out and when it changes.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { FitColumns(); });
    });
}

LogGrid::~LogGrid() = default;

void LogGrid::ShowPoll(const std::vector<LogRecord>& records) {
    DeleteRows(0, usedRows, true);
    if (!records.empty()) AppendRows(static_cast<int>(records.size()), true);
    SetRecords(records);
    // Fit first: working out the best size sets the columns to their natural widths.
    Fit();
    FitColumns();
}

void LogGrid::FitColumns() {
    // Every column as wide as its label and its longest text. The two columns of free text (the unit's
    // name and the parameter's caption) then take what is left of the grid's width or give up, in
    // proportion to their widths, what is missing, and wrap their texts, so that all seven columns
    // stay readable in the window's width.
    AutoSizeColumns(false);
    // The width the window's layout gives the grid (Fit may just have made the grid itself wider), less
    // its own border and room for the scroll bar that many rows bring.
    const wxSizer* row = GetContainingSizer();
    const int available = (row ? row->GetSize().x - (GetSize().x - GetClientSize().x) : GetClientSize().x) -
                          wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    if (available <= 0) return;
    int used = 0;
    for (int column = 0; column < columns; ++column) used += GetColSize(column);
    const int unitWidth = GetColSize(kUnitColumn), parameterWidth = GetColSize(kParameterColumn);
    if (used <= available) {
        SetColSize(kParameterColumn, parameterWidth + available - used);
        return;
    }
    const int missing = used - available;
    const int minimum = FromDIP(kMinWrappedWidth);
    const int unitShare = missing * unitWidth / (unitWidth + parameterWidth);
    SetColSize(kUnitColumn, std::max(minimum, unitWidth - unitShare));
    SetColSize(kParameterColumn, std::max(minimum, parameterWidth - (missing - unitShare)));
    AutoSizeRows(false);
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
