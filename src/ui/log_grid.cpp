#include "ui/log_grid.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "ui/wx_text.h"

namespace kestal::log_grid {

namespace {

constexpr int kUnitColumn = 0;
constexpr int kParameterColumn = 2;
constexpr int kMinWrappedWidth = 80;
// The room the grid leaves beside a fitted text, as its own fitting does.
constexpr int kColumnMargin = 10;
// How long one slice of fitting may keep the event loop waiting.
constexpr std::chrono::milliseconds kSlice(15);

const std::string& Text(const LogRecord& record, int column) {
    const std::string* texts[] = {&record.unit,  &record.place, &record.parameter, &record.value,
                                  &record.lower, &record.upper, &record.time};
    return *texts[column];
}

}  // namespace

// The grid's rows, read where they are: the records of the last poll, or the one row "OK!"; no row
// before the first poll.
class LogTable : public wxGridTableBase {
public:
    int GetNumberRows() override {
        if (!polled_) return 0;
        return records_.empty() ? 1 : static_cast<int>(records_.size());
    }
    int GetNumberCols() override { return static_cast<int>(kLogColumns.size()); }
    wxString GetValue(int row, int column) override {
        if (records_.empty()) return row == 0 && column == 0 ? ToWx(kAllReadingsOk) : wxString();
        return ToWx(Text(records_[row], column));
    }
    void SetValue(int, int, const wxString&) override {}  // nothing in the grid is edited
    wxString GetColLabelValue(int column) override { return ToWx(kLogColumns[column]); }

    const std::vector<LogRecord>& Records() const { return records_; }
    bool Polled() const { return polled_; }

    // The rows of the last poll go and those of `records` come, as the grid is told.
    void Replace(std::vector<LogRecord> records) {
        const int before = GetNumberRows();
        records_ = std::move(records);
        polled_ = true;
        wxGridTableMessage deleted(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, 0, before);
        GetView()->ProcessTableMessage(deleted);
        wxGridTableMessage appended(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, GetNumberRows());
        GetView()->ProcessTableMessage(appended);
    }

private:
    std::vector<LogRecord> records_;
    bool polled_ = false;
};

LogGrid::LogGrid(wxWindow* parent)
    : wxGrid(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid") {
    SetRowLabelSize(0);
    table_ = new LogTable;
    SetTable(table_, true, wxGridSelectCells);
    // Long names and captions wrap within their column rather than being cut off.
    for (int column : {kUnitColumn, kParameterColumn}) {
        auto* wrapping = new wxGridCellAttr;
        wrapping->SetRenderer(new wxGridCellAutoWrapStringRenderer);
        SetColAttr(column, wrapping);
    }
    EnableEditing(false);
    // The columns follow the width the window gives the grid, once it is laid out and when it changes.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { FitColumns(); });
    });
    Bind(wxEVT_IDLE, &LogGrid::OnIdle, this);
}

LogGrid::~LogGrid() = default;

int LogGrid::UsedRows() const { return table_->GetNumberRows(); }

bool LogGrid::OkShown() const { return table_->Polled() && table_->Records().empty(); }

void LogGrid::ShowPoll(const std::vector<OutOfLimitRow>& rows) {
    std::vector<LogRecord> records = GridTexts(rows);
    // The "OK!" row's span and alignment belong to that row only.
    if (OkShown() && !records.empty())
        for (int column = 0; column < kColumns; ++column) SetAttr(0, column, nullptr);
    table_->Replace(std::move(records));
    if (OkShown()) ShowOk();
    StartFitting();
}

wxSize LogGrid::DoGetBestSize() const {
    const bool measured = !table_->Records().empty() && step_ != Step::Widths;
    int width = GetRowLabelSize(), height = GetColLabelSize();
    for (int column = 0; column < kColumns; ++column) width += measured ? natural_[column] : GetColSize(column);
    for (int row = 0; row < GetNumberRows(); ++row) height += GetRowSize(row);
    return wxSize(width, height) + GetWindowBorderSize();
}

void LogGrid::ShowOk() {
    SetCellSize(0, 0, 1, kColumns);
    SetCellAlignment(0, 0, wxALIGN_CENTRE, wxALIGN_CENTRE);
}

void LogGrid::StartFitting() {
    for (auto& texts : measured_) texts.clear();
    nextRow_ = 0;
    if (table_->Records().empty()) {
        step_ = Step::Done;
        FitColumns();
        return;
    }
    step_ = Step::Widths;
    natural_.fill(0);
    wrappedHeights_ = false;  // the new rows have the grid's default height
    FitSlice();
}

void LogGrid::FitColumns() {
    // Every column as wide as its label and its longest text. The two columns of free text (the unit's
    // name and the parameter's caption) then take what is left of the grid's width or give up, in
    // proportion to their widths, what is missing, and wrap their texts, so that all seven columns
    // stay readable in the window's width. Without records (no poll yet, or "OK!") the labels set the
    // widths.
    if (table_->Records().empty()) {
        AutoSizeColumns(false);
        for (int column = 0; column < kColumns; ++column) natural_[column] = GetColSize(column);
        if (ApplyColumnWidths()) AutoSizeRows(false);
        return;
    }
    // While the texts are being measured, the end of the measuring puts the widths in place.
    if (step_ == Step::Widths) return;
    std::array<int, kColumns> before{};
    for (int column = 0; column < kColumns; ++column) before[column] = GetColSize(column);
    const bool wrapping = ApplyColumnWidths();
    bool changed = false;
    for (int column = 0; column < kColumns; ++column) changed = changed || before[column] != GetColSize(column);
    // Rows made taller for wrapped texts get their one line back once the texts no longer wrap.
    if ((!wrapping && !wrappedHeights_) || (!changed && step_ == Step::Done)) return;
    wrappedHeights_ = wrapping;
    step_ = Step::Heights;
    nextRow_ = 0;
    FitSlice();
}

bool LogGrid::ApplyColumnWidths() {
    wxGridUpdateLocker locker(this);
    for (int column = 0; column < kColumns; ++column) SetColSize(column, natural_[column]);
    // The width the window's layout gives the grid, less room for the scroll bar that many rows bring.
    const int available = GetClientSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    if (available <= 0) return false;
    int used = 0;
    for (int column = 0; column < kColumns; ++column) used += GetColSize(column);
    const int unitWidth = GetColSize(kUnitColumn), parameterWidth = GetColSize(kParameterColumn);
    if (used <= available) {
        SetColSize(kParameterColumn, parameterWidth + available - used);
        return false;
    }
    const int missing = used - available;
    const int minimum = FromDIP(kMinWrappedWidth);
    const int unitShare = missing * unitWidth / (unitWidth + parameterWidth);
    SetColSize(kUnitColumn, std::max(minimum, unitWidth - unitShare));
    SetColSize(kParameterColumn, std::max(minimum, parameterWidth - (missing - unitShare)));
    return true;
}

void LogGrid::OnIdle(wxIdleEvent& event) {
    event.Skip();
    if (Fitted()) return;
    FitSlice();
    if (!Fitted()) event.RequestMore();
}

void LogGrid::FitSlice() {
    wxClientDC dc(GetGridWindow());
    if (step_ == Step::Widths) {
        if (!MeasureWidths(dc)) return;
        for (auto& texts : measured_) texts.clear();
        nextRow_ = 0;
        if (!ApplyColumnWidths()) {
            step_ = Step::Done;
            return;
        }
        wrappedHeights_ = true;
        step_ = Step::Heights;
    }
    if (step_ == Step::Heights && FitHeights()) step_ = Step::Done;
}

int LogGrid::MeasuredWidth(wxDC& dc, int row, int column) {
    const std::string& text = Text(table_->Records()[row], column);
    auto [found, added] = measured_[column].try_emplace(text, 0);
    if (!added) return found->second;
    // Every row of a column has the column's attributes: a text measures the same in any row.
    const wxGridCellAttrPtr attr = GetCellAttrPtr(row, column);
    const wxGridCellRendererPtr renderer = attr->GetRendererPtr(this, row, column);
    if (renderer) found->second = renderer->GetBestWidth(*this, *attr, dc, row, column, GetRowHeight(row));
    return found->second;
}

bool LogGrid::MeasureWidths(wxDC& dc) {
    const auto end = std::chrono::steady_clock::now() + kSlice;
    const int rows = static_cast<int>(table_->Records().size());
    dc.SetFont(GetDefaultCellFont());
    for (; nextRow_ < rows; ++nextRow_) {
        if (std::chrono::steady_clock::now() > end) return false;
        for (int column = 0; column < kColumns; ++column)
            natural_[column] = std::max(natural_[column], MeasuredWidth(dc, nextRow_, column));
    }
    dc.SetFont(GetLabelFont());
    for (int column = 0; column < kColumns; ++column) {
        int width = 0, height = 0;
        dc.GetMultiLineTextExtent(GetColLabelValue(column), &width, &height);
        natural_[column] = std::max(natural_[column], width);
        natural_[column] = natural_[column] > 0 ? natural_[column] + kColumnMargin : GetDefaultColSize();
        natural_[column] = std::max(natural_[column], GetColMinimalWidth(column));
    }
    return true;
}

bool LogGrid::FitHeights() {
    const auto end = std::chrono::steady_clock::now() + kSlice;
    const int rows = static_cast<int>(table_->Records().size());
    wxGridUpdateLocker locker(this);
    for (; nextRow_ < rows; ++nextRow_) {
        if (std::chrono::steady_clock::now() > end) return false;
        AutoSizeRow(nextRow_, false);
    }
    return true;
}

}  // namespace kestal::log_grid
