// The reading grid in a real window: no row before the first poll, "OK!" across the row, the rows of a
// poll in the order given, no editing, scrolling within the room the window gives it.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/log_grid.h"
#include "ui/wx_text.h"

namespace kestal {
namespace {

using log_grid::LogGrid;

// A reading of a board's temperature outside (-5, 5), at 03.02.25 10:15 Moscow time.
OutOfLimitRow Record(const std::string& unit, int slot, double value) {
    return OutOfLimitRow{OutOfLimitRow::Kind::Reading, 1, unit, slot, "Температура, °C", value, {-5, 5}, 1738566900};
}

class LogGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "grid");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        grid = new LogGrid(frame);
        sizer->Add(grid, wxSizerFlags(1).Expand());
        frame->SetSizer(sizer);
        frame->SetSize(wxSize(900, 700));
        frame->Show();
        wxYield();
    }
    void TearDown() override { frame->Destroy(); }

    void ExpectOkOnly() {
        ASSERT_EQ(grid->GetNumberRows(), 1);
        EXPECT_EQ(grid->UsedRows(), 1);
        EXPECT_TRUE(grid->OkShown());
        EXPECT_EQ(FromWx(grid->GetCellValue(0, 0)), "OK!");
        int rows = 0, columns = 0;
        EXPECT_EQ(grid->GetCellSize(0, 0, &rows, &columns), wxGrid::CellSpan_Main);
        EXPECT_EQ(rows, 1);
        EXPECT_EQ(columns, 7);
        int horizontal = 0, vertical = 0;
        grid->GetCellAlignment(0, 0, &horizontal, &vertical);
        EXPECT_EQ(horizontal, wxALIGN_CENTRE);
        EXPECT_EQ(vertical, wxALIGN_CENTRE);
    }

    std::vector<std::string> Row(int row) const {
        std::vector<std::string> texts;
        for (int column = 0; column < grid->GetNumberCols(); ++column)
            texts.push_back(FromWx(grid->GetCellValue(row, column)));
        return texts;
    }

    // Runs idle time until the grid has fitted its columns and rows; false when it never did.
    bool WaitUntilFitted() {
        for (int round = 0; round < 10000 && !grid->Fitted(); ++round) {
            wxTheApp->ProcessIdle();
            wxYield();
        }
        return grid->Fitted();
    }

    // The widest text of `column` (label included) fits the column.
    void ExpectColumnFits(int column) {
        const wxFont labelFont = grid->GetLabelFont(), cellFont = grid->GetDefaultCellFont();
        int width = 0, height = 0;
        grid->GetTextExtent(grid->GetColLabelValue(column), &width, &height, nullptr, nullptr, &labelFont);
        int needed = width;
        for (int row = 0; row < grid->GetNumberRows(); ++row) {
            grid->GetTextExtent(grid->GetCellValue(row, column), &width, &height, nullptr, nullptr, &cellFont);
            needed = std::max(needed, width);
        }
        EXPECT_GE(grid->GetColSize(column), needed) << column;
    }

    wxFrame* frame = nullptr;
    LogGrid* grid = nullptr;
};

// The grid said "OK!" before any poll: an operator read "all clear" where nothing had been asked.
TEST_F(LogGridTest, StartsWithSevenLabelledColumnsAndNoRowUntilThePoll) {
    EXPECT_EQ(grid->GetNumberRows(), 0);
    EXPECT_EQ(grid->UsedRows(), 0);
    EXPECT_FALSE(grid->OkShown());
    EXPECT_EQ(grid->GetName(), "grid");
    EXPECT_EQ(grid->GetRowLabelSize(), 0);
    const std::vector<std::string> labels{"Блок",           "Место",           "Параметр", "Значение",
                                          "Нижняя граница", "Верхняя граница", "Время"};
    ASSERT_EQ(grid->GetNumberCols(), 7);
    for (int column = 0; column < 7; ++column) EXPECT_EQ(FromWx(grid->GetColLabelValue(column)), labels[column]);

    grid->ShowPoll({});
    ExpectOkOnly();
}

TEST_F(LogGridTest, EachPollReplacesTheRowsInTheirOrder) {
    grid->ShowPoll({Record("Север", 2, -5.01), Record("Север", 5, 5.01), Record("Юг", 1, 12.50)});
    ASSERT_EQ(grid->GetNumberRows(), 3);
    EXPECT_FALSE(grid->OkShown());
    EXPECT_EQ(grid->UsedRows(), 3);
    EXPECT_EQ(Row(0), (std::vector<std::string>{"Север", "2", "Температура, °C", "-5.01", "-5.00", "5.00",
                                                "03.02.25 10:15"}));
    EXPECT_EQ(Row(1)[1], "5");
    EXPECT_EQ(Row(2)[0], "Юг");
    // The first record's row is an ordinary row: the "OK!" span went with the row that held it.
    int rows = 0, columns = 0;
    EXPECT_EQ(grid->GetCellSize(0, 0, &rows, &columns), wxGrid::CellSpan_None);

    grid->ShowPoll({Record("Запад", 4, 45.20)});
    ASSERT_EQ(grid->GetNumberRows(), 1);
    EXPECT_EQ(Row(0)[0], "Запад");

    grid->ShowPoll({});
    ExpectOkOnly();
    grid->ShowPoll({});
    ExpectOkOnly();
}

TEST_F(LogGridTest, NoCellCanBeEdited) {
    grid->ShowPoll({Record("Север", 2, -5.01)});
    EXPECT_FALSE(grid->IsEditable());
    grid->SetGridCursor(0, 3);
    EXPECT_FALSE(grid->CanEnableCellControl());
    grid->EnableCellEditControl();
    EXPECT_FALSE(grid->IsCellEditControlEnabled());
    EXPECT_EQ(FromWx(grid->GetCellValue(0, 3)), "-5.01");
}

// The grid stopped at 200 pixels and left the rest of the window's room empty.
TEST_F(LogGridTest, ManyRowsScrollWithinTheRoomTheWindowGives) {
    std::vector<OutOfLimitRow> records;
    for (int i = 0; i < 40; ++i) records.push_back(Record("Север", i + 1, 9.00));
    grid->ShowPoll(records);
    frame->Layout();
    wxYield();
    EXPECT_EQ(grid->GetNumberRows(), 40);
    EXPECT_EQ(grid->GetSize(), frame->GetClientSize());
    EXPECT_TRUE(grid->IsVisible(0, 0));
    EXPECT_FALSE(grid->IsVisible(39, 0)) << "the last rows are scrolled to";
}

// Rows made taller for names wrapped in a narrow window stayed tall once the window was wide again.
TEST_F(LogGridTest, WrappedRowsGetTheirOneLineBackInAWideWindow) {
    const std::vector<OutOfLimitRow> records{Record("Узел связи номер один на северной окраине города", 2, 9.00)};
    const auto resizeAndFit = [this](int width) {
        frame->SetSize(wxSize(width, 700));
        // The toolkit reports the new size a little later; the grid refits once it has its new width.
        for (int round = 0; round < 400 && frame->GetSize().x != width; ++round) {
            wxYield();
            wxMilliSleep(5);
        }
        frame->Layout();
        for (int round = 0; round < 20; ++round) {
            wxTheApp->ProcessIdle();
            wxYield();
        }
        return frame->GetSize().x == width && WaitUntilFitted();
    };
    ASSERT_TRUE(resizeAndFit(1500));
    grid->ShowPoll(records);
    ASSERT_TRUE(WaitUntilFitted());
    const int unwrapped = grid->GetRowSize(0);
    ASSERT_TRUE(resizeAndFit(500));
    const int wrapped = grid->GetRowSize(0);
    ASSERT_GT(wrapped, unwrapped + unwrapped / 2) << "the name does not wrap at 500 pixels";
    ASSERT_TRUE(resizeAndFit(1500));
    const int height = grid->GetRowSize(0);
    EXPECT_LT(height, wrapped);
    grid->AutoSizeRow(0, false);
    EXPECT_EQ(grid->GetRowSize(0), height) << "the row is not as high as its one line of text";
}

// A poll of thousands of rows is fitted a slice at a time: the rows are all there at once and in their
// order, and once the fitting has ended the columns fit their texts within the window's width and the
// wrapped rows are as tall as their texts.
TEST_F(LogGridTest, ManyRowsAreShownAtOnceAndFittedAfterwards) {
    std::vector<OutOfLimitRow> records;
    for (int i = 0; i < 3000; ++i)
        records.push_back(Record("Узел связи номер " + std::to_string(i + 1), i % 17, 99.00));
    // Narrower than the texts: the unit and parameter columns give up width and wrap.
    frame->SetSize(wxSize(800, 700));
    grid->ShowPoll(records);
    frame->Layout();
    ASSERT_EQ(grid->GetNumberRows(), 3000);
    EXPECT_EQ(grid->UsedRows(), 3000);
    EXPECT_FALSE(grid->OkShown());
    ASSERT_TRUE(WaitUntilFitted());
    for (int row : {0, 1, 1499, 2999}) {
        EXPECT_EQ(Row(row), (std::vector<std::string>{"Узел связи номер " + std::to_string(row + 1),
                                                      std::to_string(row % 17), "Температура, °C", "99.00",
                                                      "-5.00", "5.00", "03.02.25 10:15"}));
    }
    for (int column : {1, 3, 4, 5, 6}) ExpectColumnFits(column);
    int total = 0;
    for (int column = 0; column < grid->GetNumberCols(); ++column) total += grid->GetColSize(column);
    EXPECT_LE(total, grid->GetClientSize().x);
    // A column's width and a row's height are what the grid's own fitting gives them.
    const int valueWidth = grid->GetColSize(3);
    grid->AutoSizeColumn(3, false);
    EXPECT_EQ(grid->GetColSize(3), valueWidth);
    const int lastHeight = grid->GetRowSize(2999);
    grid->AutoSizeRow(2999, false);
    EXPECT_EQ(grid->GetRowSize(2999), lastHeight);
}

// A poll that comes while the last one's rows are still being fitted replaces them; nothing of the
// last poll stays behind.
TEST_F(LogGridTest, ANewPollReplacesAnUnfinishedFill) {
    std::vector<OutOfLimitRow> many;
    for (int i = 0; i < 3000; ++i) many.push_back(Record("Север " + std::to_string(i), 1, 9.00));
    grid->ShowPoll(many);
    grid->ShowPoll({Record("Юг", 3, 12.50), Record("Запад", 4, 45.20)});
    frame->Layout();
    ASSERT_TRUE(WaitUntilFitted());
    ASSERT_EQ(grid->GetNumberRows(), 2);
    EXPECT_EQ(Row(0)[0], "Юг");
    EXPECT_EQ(Row(1)[0], "Запад");
    for (int column : {1, 3, 4, 5, 6}) ExpectColumnFits(column);

    grid->ShowPoll(many);
    grid->ShowPoll({});
    ASSERT_TRUE(WaitUntilFitted());
    ExpectOkOnly();
}

}  // namespace
}  // namespace kestal
