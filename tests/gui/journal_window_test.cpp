// The alarm journal in the window: a fault shows in the tree's column "Состояние" and in the journal
// window, which filters, sorts, acknowledges and exports; the tray and the sound follow the count of
// unacknowledged events.
#include <gtest/gtest.h>
#include <wx/listctrl.h>

#include <ctime>
#include <optional>
#include <string>

#include "gui/gui_test_support.h"
#include "gui/station_window.h"
#include "journal/journal_db.h"
#include "support/damaged_journal.h"
#include "support/temp_folder.h"
#include "ui/alarm_sound.h"
#include "ui/journal_frame.h"
#include "ui/main_frame.h"
#include "ui/station_tray.h"
#include "ui/tree_group_list.h"
#include "ui/wx_text.h"

namespace kestal {
namespace {

using testing::ExpectMessageBox;
using testing::LoopbackAddress;
using testing::SeenMessageBox;

// Клин: a power board in slot 2 reading 48 on its first parameter. Тверь: silent.
class JournalWindowTest : public testing::StationWindowTest {
protected:
    void SetUp() override {
        StartUnits("[unit " + LoopbackAddress(0) + "]\nboard 2 = PSU-48\nparam 2 .3.0 = 480\n"
                   "[unit " + LoopbackAddress(1) + "]\nsilent = yes\n");
        WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Клин", "2", Address(1), "Тверь"});
        OpenWindow();
        OnCore([&](NodeList& list) { list.SetClock([this] { return now += 600; }); });
    }
    void Poll() { Click(ButtonLabelled("Получить параметры")); }
    // The rows of the tree whose column "Состояние" says something: "<name> | <state>".
    std::vector<std::string> States() const {
        std::vector<std::string> lines;
        TreeGroupList* tree = frame->Tree();
        auto walk = [&](auto& self, const wxDataViewItem& parent) -> void {
            for (const wxDataViewItem& item : tree->Children(parent)) {
                const std::string state = tree->Text(item, 3);
                if (!state.empty()) lines.push_back(tree->Text(item, 0) + " | " + state);
                self(self, item);
            }
        };
        walk(walk, wxDataViewItem());
        return lines;
    }

    std::time_t now = std::time(nullptr);
};

TEST_F(JournalWindowTest, AFaultShowsInTheTreeAndTheJournalWindowWhichAcknowledgesIt) {
    OnCore([](NodeList& list) { list.SetBound(1, 2, 0, 0, 40); });
    Poll();
    const std::string silentSince = "Тверь | Нет ответа с " + FormatPollTime(now);
    EXPECT_EQ(States(), (std::vector<std::string>{"Клин | Тревога", "2 | Тревога", silentSince}));
    EXPECT_NE(FromWx(frame->Tray().Tooltip()).find("Не квитировано тревог: 2"), std::string::npos);

    ClickMenu(MainFrame::kMenuJournal);
    JournalFrame* journal = frame->Journal();
    ASSERT_NE(journal, nullptr);
    ASSERT_EQ(journal->RowCount(), 2u);
    journal->SortBy(JournalFrame::kUnit);  // ascending by unit: Клин, then Тверь
    WaitForCore();
    EXPECT_EQ(journal->EventAt(0)->kind, EventKind::OutOfLimits);
    EXPECT_EQ(journal->EventAt(0)->worst, 48.0);
    EXPECT_EQ(journal->EventAt(1)->kind, EventKind::Silent);
    journal->SortBy(JournalFrame::kUnit);  // the other way
    WaitForCore();
    EXPECT_EQ(journal->EventAt(0)->unitName, "Тверь");

    journal->SetActiveOnly(true);
    journal->SetUnacknowledgedOnly(true);
    WaitForCore();
    EXPECT_EQ(journal->RowCount(), 2u);
    journal->AcknowledgeShown();
    WaitForCore();
    EXPECT_EQ(journal->RowCount(), 0u);
    EXPECT_EQ(States(), (std::vector<std::string>{"Клин | Тревога (квитирована)", "2 | Тревога (квитирована)",
                                                  silentSince}));
    EXPECT_EQ(FromWx(frame->Tray().Tooltip()).find("Не квитировано"), std::string::npos);

    // Back inside its limits: over, and acknowledged already, so shown only without the filter.
    OnCore([](NodeList& list) { list.SetBound(1, 2, 0, 0, 100); });
    Poll();
    EXPECT_EQ(States(), (std::vector<std::string>{silentSince}));
    EXPECT_EQ(journal->RowCount(), 0u);
    journal->SetUnacknowledgedOnly(false);
    journal->SetActiveOnly(false);
    WaitForCore();
    ASSERT_EQ(journal->RowCount(), 2u);

    testing::TempFolder folder;
    std::optional<std::string> why;
    journal->ExportShown(folder / "журнал.csv", [&why](std::string text) { why = text; });
    WaitForCore();
    ASSERT_EQ(why, "");
    const std::string csv = testing::ReadFileBytes(folder / "журнал.csv");
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBFНачало;Конец;", 0), 0u) << csv;
    EXPECT_NE(csv.find(";Клин;2;PSU-48;"), std::string::npos) << csv;
    EXPECT_NE(csv.find(";Вне границ;48"), std::string::npos) << csv;
}

// The columns of a few texts show each of them whole, and the window is as wide as its columns.
TEST_F(JournalWindowTest, TheWindowShowsEveryStateAndKindWhole) {
    ClickMenu(MainFrame::kMenuJournal);
    JournalFrame* journal = frame->Journal();
    ASSERT_NE(journal, nullptr);
    std::vector<wxListCtrl*> lists = testing::WindowsOf<wxListCtrl>(journal);
    ASSERT_EQ(lists.size(), 1u);
    wxListCtrl& list = *lists[0];
    // The list draws a cell's text whole when it is narrower than the column less 8 pixels.
    const auto fits = [&list](int column, const char* text) {
        return list.GetTextExtent(ToWx(text)).x + 8 <= list.GetColumnWidth(column);
    };
    for (const char* state : {"Активно, не квитировано", "Активно, без квитирования", "Завершено, не квитировано",
                              "Завершено, без квитирования"})
        EXPECT_TRUE(fits(JournalFrame::kState, state)) << state;
    for (const char* kind : {"Плата установлена", "Перезапуск"}) EXPECT_TRUE(fits(JournalFrame::kKind, kind)) << kind;
    int columns = 0;
    for (int c = 0; c < JournalFrame::kColumnCount; ++c) columns += list.GetColumnWidth(c);
    EXPECT_GE(list.GetClientSize().x, columns);
}

class JournalDamageWindowTest : public testing::StationWindowTest {};

// Damage that the journal window's own connection meets goes to the core, which checks its journal,
// sets it aside, tells the operator which file it kept and begins a new one; the window then reads the
// new journal. Before, the window showed what it could read, and the poll went on into the damage.
TEST_F(JournalDamageWindowTest, DamageTheWindowMeetsIsSetAsideByTheCoreAndTheWindowReadsTheNewJournal) {
    StartUnits("[unit " + LoopbackAddress(0) + "]\nsilent = yes\n");
    WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Тверь"});
    const std::filesystem::path journal = station / "data" / "journal.sqlite";
    testing::WriteJournal(journal, 2000, std::time(nullptr) - 3600);
    OpenWindow();
    ASSERT_TRUE(testing::CorruptInteriorPage(journal));
    SeenMessageBox seen;
    wxTEST_DIALOG(
        {
            ClickMenu(MainFrame::kMenuJournal);
            ASSERT_NE(frame->Journal(), nullptr);
            frame->Journal()->EventAt(0);  // as the list draws its first row
            WaitForCore();
        },
        ExpectMessageBox(wxID_OK, seen));
    EXPECT_EQ(seen.message, JournalSetAsideText(journal.string() + ".damaged"));
    JournalFrame* window = frame->Journal();
    EXPECT_EQ(window->RowCount(), 0u) << "the new journal";
    Click(ButtonLabelled("Получить параметры"));
    ASSERT_EQ(window->RowCount(), 1u);
    EXPECT_EQ(window->EventAt(0)->kind, EventKind::Silent);
}

TEST(AlarmSound, RingsForNewAlarmsAndRepeatsWhileOneIsUnacknowledgedUntilMuted) {
    int rings = 0;
    AlarmSound sound([&rings] { ++rings; });
    sound.Update(1, 1);
    EXPECT_EQ(rings, 0);  // off by default
    sound.SetEnabled(true);
    sound.Update(2, 2);
    EXPECT_EQ(rings, 1);
    EXPECT_TRUE(sound.Repeating());
    sound.Update(0, 2);  // nothing new: no tone, the repetition goes on
    EXPECT_EQ(rings, 1);
    EXPECT_TRUE(sound.Repeating());
    sound.Update(0, 0);  // all acknowledged
    EXPECT_FALSE(sound.Repeating());
    sound.Update(1, 1);
    sound.SetEnabled(false);  // muted
    EXPECT_FALSE(sound.Repeating());
    EXPECT_EQ(rings, 2);
}

}  // namespace
}  // namespace kestal
