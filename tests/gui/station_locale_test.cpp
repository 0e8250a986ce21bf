// The station's locale: the toolkit's dates and words in Russian, while the numbers the station hands
// to RRDtool keep their dot.
#include <gtest/gtest.h>
#include <wx/combo.h>
#include <wx/datectrl.h>
#include <wx/log.h>
#include <wx/stockitem.h>
#include <wx/translation.h>
#include <wx/uilocale.h>

#include <clocale>

#include "app/station_locale.h"
#include "catalogue/board_type.h"
#include "core/network/test_station.h"
#include "gui/gui_test_support.h"
#include "store/db_store.h"
#include "support/recording_prompter.h"
#include "support/rrd_reading.h"
#include "ui/date_choice.h"
#include "ui/wx_text.h"

namespace kestal {
namespace {

using testing::WindowsOf;

// Counts what the toolkit logs; a message logged at start would reach the operator in a box.
class CountingLog : public wxLog {
public:
    int records = 0;

protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++records; }
};

// Each test leaves the process's locale and the toolkit's translations as it found them.
class StationLocale : public ::testing::Test {
protected:
    void TearDown() override {
        wxTranslations::Set(nullptr);
        wxUILocale::UseDefault();
        std::setlocale(LC_ALL, before_.c_str());
    }

    const std::string before_ = std::setlocale(LC_ALL, nullptr);
};

// Without a locale the toolkit spoke English and wrote dates as 12/14/26.
TEST_F(StationLocale, DatesAndStockWordsAreRussianNumbersKeepTheirDot) {
    ASSERT_TRUE(SetUpLocale(kStationLocale));  // the set-up script installs it
    {
        const wxDateTime day(14, wxDateTime::Dec, 2026, 10, 30);
        DateChoice dialog(nullptr, "Построить график", [&] { return day; });
        const auto combos = WindowsOf<wxComboCtrl>(WindowsOf<wxDatePickerCtrl>(&dialog).at(1));
        ASSERT_EQ(combos.size(), 1u);
        EXPECT_EQ(FromWx(combos[0]->GetValue()), "14.12.2026");
    }
    EXPECT_EQ(FromWx(wxGetStockLabel(wxID_CANCEL, wxSTOCK_NOFLAGS)), "Отмена");

    // A reading with a fraction goes into a new database and back out as it was. RRDtool reads the
    // update's text with the C library's numbers: under a decimal comma it kept 12.
    testing::TestStation station;
    testing::RecordingPrompter prompter;
    const std::optional<board_type::Catalogue> catalogue = board_type::LoadCatalogue(station.data(), prompter);
    ASSERT_TRUE(catalogue);
    const board_type::BoardType* type = board_type::FindBoardTypeByName(*catalogue, "PSU-48");
    ASSERT_NE(type, nullptr);
    DbStore store(std::vector<BoardList>{BoardList{UnitBoard{2, type}}}, station.path(), {"Узел"}, {1}, *catalogue,
                  prompter);
    UnitDb* unit = store.Find(1);
    ASSERT_NE(unit, nullptr);
    store.Update(*unit, {{2, BoardReadings(type->params.size(), 12.5)}}, std::time(nullptr));
    const WriteFailures failures = store.TakeWriteFailures();
    EXPECT_EQ(failures.count, 0) << failures.first;
    const std::vector<std::string> stored = testing::LastUpdate(station.rrd() / "Узел" / "2.rrd");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored[0], "12.5");
    EXPECT_TRUE(prompter.records.empty());
}

TEST_F(StationLocale, ASystemWithoutTheLocaleStartsAsBefore) {
    CountingLog log;
    wxLog* previous = wxLog::SetActiveTarget(&log);
    EXPECT_FALSE(SetUpLocale("xx_XX.UTF-8"));
    wxLog::SetActiveTarget(previous);
    EXPECT_EQ(log.records, 0);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before_);
    EXPECT_EQ(wxTranslations::Get(), nullptr);
}

}  // namespace
}  // namespace kestal
