// The reading grid in a real window: "OK!" across the row, the rows of a poll in the order given, no
// editing, at most 200 pixels high.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <string>
#include <vector>

#include "ui/log_grid.h"
#include "ui/wx_text.h"

namespace kestal {
namespace {

using log_grid::LogGrid;

LogRecord Record(const std::string& unit, const std::string& place, const std::string& value) {
    return LogRecord{unit, place, "Температура, °C", value, "-5.00", "5.00", "03.02.25 10:15"};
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

    wxFrame* frame = nullptr;
    LogGrid* grid = nullptr;
};

TEST_F(LogGridTest, StartsWithOkAcrossSevenLabelledColumnsAndNoRowLabels) {
    ExpectOkOnly();
    EXPECT_EQ(grid->GetName(), "grid");
    EXPECT_EQ(grid->GetRowLabelSize(), 0);
    const std::vector<std::string> labels{"Блок",           "Место",           "Параметр", "Значение",
                                          "Нижняя граница", "Верхняя граница", "Время"};
    ASSERT_EQ(grid->GetNumberCols(), 7);
    for (int column = 0; column < 7; ++column) EXPECT_EQ(FromWx(grid->GetColLabelValue(column)), labels[column]);
}

TEST_F(LogGridTest, EachPollReplacesTheRowsInTheirOrder) {
    grid->ShowPoll({Record("Север", "2", "-5.01"), Record("Север", "5", "5.01"), Record("Юг", "1", "12.50")});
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

    grid->ShowPoll({Record("Запад", "4", "45.20")});
    ASSERT_EQ(grid->GetNumberRows(), 1);
    EXPECT_EQ(Row(0)[0], "Запад");

    grid->ShowPoll({});
    ExpectOkOnly();
    grid->ShowPoll({});
    ExpectOkOnly();
}

TEST_F(LogGridTest, NoCellCanBeEdited) {
    grid->ShowPoll({Record("Север", "2", "-5.01")});
    EXPECT_FALSE(grid->IsEditable());
    grid->SetGridCursor(0, 3);
    EXPECT_FALSE(grid->CanEnableCellControl());
    grid->EnableCellEditControl();
    EXPECT_FALSE(grid->IsCellEditControlEnabled());
    EXPECT_EQ(FromWx(grid->GetCellValue(0, 3)), "-5.01");
}

TEST_F(LogGridTest, ManyRowsScrollWithinTwoHundredPixels) {
    std::vector<LogRecord> records;
    for (int i = 0; i < 40; ++i) records.push_back(Record("Север", std::to_string(i + 1), "9.00"));
    grid->ShowPoll(records);
    frame->Layout();
    wxYield();
    EXPECT_EQ(grid->GetNumberRows(), 40);
    EXPECT_EQ(grid->GetMaxSize().GetHeight(), 200);
    EXPECT_LE(grid->GetSize().GetHeight(), 200);
    EXPECT_GT(grid->GetSize().GetHeight(), 0);
}

}  // namespace
}  // namespace kestal
