// The unit dialog and the threshold dialog in real windows, opened as the operator opens them (a row of
// the tree activated, the menu item), against units simulated on loopback.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>

#include "gui/gui_test_support.h"
#include "gui/station_window.h"
#include "network/poll_countdown.h"
#include "support/run_process.h"
#include "support/temp_folder.h"
#include "support/unitsim_process.h"
#include "ui/bound_dlg.h"
#include "ui/change_node_dlg.h"
#include "ui/date_choice.h"
#include "ui/graph_frame.h"
#include "ui/group_dialog.h"
#include "ui/tree_group_list.h"
#include "ui/unit_web_address.h"
#include "ui/upstream_choice.h"
#include "ui/wx_text.h"


namespace kestal {
namespace {

using testing::ExpectMessageBox;
using testing::LoopbackAddress;
using testing::OnDialog;
using testing::WindowsOf;
using testing::SeenMessageBox;
using testing::WriteFileBytes;

wxButton* ButtonIn(wxWindow* root, const std::string& label, size_t nth = 0) {
    for (wxButton* button : WindowsOf<wxButton>(root)) {
        if (FromWx(button->GetLabel()) == label && nth-- == 0) return button;
    }
    ADD_FAILURE() << "no button " << label;
    return nullptr;
}

// Runs the event loop until the station core has done the work handed to it (set by the fixture).
std::function<void()> settle;

// Clicks the button; returns once the work it handed to the station core (a board read) is done.
void Press(wxButton* button) {
    if (!button) return;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    if (settle) settle();
}

// Acts on the unit dialog once the board read it asked for when it opened is done.
OnDialog<ChangeNodeDlg> OnUnitDialog(std::function<void(ChangeNodeDlg&)> act) {
    return OnDialog<ChangeNodeDlg>([act = std::move(act)](ChangeNodeDlg& dialog) {
        if (settle) settle();
        act(dialog);
    });
}

void TurnOn(wxRadioButton* radio) {
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(event);
    if (settle) settle();
}

// The texts of the parameter table: per row its label, then (for a current board) its value.
std::vector<std::string> TableTexts(wxWindow& dialog) {
    std::vector<std::string> texts;
    for (wxScrolledWindow* table : WindowsOf<wxScrolledWindow>(&dialog))
        for (wxStaticText* text : WindowsOf<wxStaticText>(table)) texts.push_back(FromWx(text->GetLabel()));
    return texts;
}

// The line shown above the parameter table; "" when there is none.
std::string TableNote(wxWindow& dialog) {
    for (wxStaticBox* box : WindowsOf<wxStaticBox>(&dialog)) {
        if (FromWx(box->GetLabel()) != "Параметры платы") continue;
        for (wxWindow* child : box->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->IsShown()) return FromWx(text->GetLabel());
    }
    return "";
}

std::vector<std::string> RadioLabels(wxWindow& dialog, std::vector<bool>* on = nullptr) {
    std::vector<std::string> labels;
    for (wxRadioButton* radio : WindowsOf<wxRadioButton>(&dialog)) {
        labels.push_back(FromWx(radio->GetLabel()));
        if (on) on->push_back(radio->GetValue());
    }
    return labels;
}

// Unit 1 (Узел А): a power board in slot 2 (polled; 41.5 °C), an optical board in slot 4 (polled) and a
// switch in slot 7 (not polled), and the databases of an E1 board that was in slot 9; a second power
// board appears in slot 3 at the first signal. Unit 2 (Узел Б): a power
// board in slot 1. Unit 3 (Узел В): only a board the catalogue does not know, and the databases of a
// switch that was in slot 3. Unit 4 (Узел Г): a power board in slot 1, answering only its own
// community, and the databases of that board from when it answered.
class UnitDialogTest : public testing::StationWindowTest {
protected:
    void SetUp() override {
        StartUnits("[unit " + LoopbackAddress(0) + "]\n"
                   "board 2 = PSU-48\nparam 2 .3.0 = 480\nparam 2 .4.0 = 121\nparam 2 .5.0 = 250\n"
                   "param 2 .6.0 = 415\nparam 2 .7.0 = 3000\n"
                   "board 4 = OPT-2SFP\nmodule 4 1 = tx=0.5 rx=0\nmodule 4 2 = bad_checksum\n"
                   "board 7 = ETH-8\nparam 7 .3.0 = 400\nparam 7 .4.0 = 3300\nparam 7 .5.0 = 4\n"
                   "board 3 = PSU-48\nappear 3 = signal 1\nparam 3 .3.0 = 470\n"
                   "[unit " + LoopbackAddress(1) + "]\nboard 1 = PSU-48\n"
                   "[unit " + LoopbackAddress(2) + "]\nboard 5 = NOT-IN-CATALOGUE\n"
                   "[unit " + LoopbackAddress(3) + "]\ncommunity = own\nboard 1 = PSU-48\n");
        WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Узел А", "2", Address(1), "Узел Б", "3",
                       Address(2), "Узел В", "4", Address(3), "Узел Г"});
        WriteFileBytes(station / "data" / "checked.ini", "[Node]\r\n1\r\n0\r\n1\r\n[Node]\r\n2\r\n0\r\n");
        for (const auto& [unit, record, former] :
             {std::tuple{"Узел А", "2\n1\n4\n3\n7\n5\n9\n2\n", "9.rrd"}, std::tuple{"Узел В", "3\n5\n", "3.rrd"},
              std::tuple{"Узел Г", "1\n1\n", "1.rrd"}}) {
            std::filesystem::create_directories(station / "rrd" / unit);
            WriteFileBytes(station / "rrd" / unit / "boards.txt", record);
            WriteFileBytes(station / "rrd" / unit / former, "");
        }
        OpenWindow();
        settle = [this] { WaitForCore(); };
    }
    void TearDown() override {
        settle = nullptr;
        StationWindowTest::TearDown();
    }


    std::string Cli(const std::vector<std::string>& args) {
        std::vector<std::string> argv{std::string(KESTAL_BIN_DIR) + "/kestal-cli", "--station", station.path().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        const testing::ProcessResult run = testing::RunProcess(argv);
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }
};

TEST_F(UnitDialogTest, BoardRowOpensOnThatBoardAndUnitRowOnItsFirst) {
    struct Case {
        std::vector<std::string> row;
        std::vector<bool> on;
        bool unpolled;
        std::string firstLabel;
    };
    const std::vector<Case> cases{
        {{"Север", "Узел А"}, {true, false, false, false}, false, "   Входное напряжение, В"},
        {{"Север", "Узел А", "7"}, {false, false, true, false}, true, "   Температура, °C"},
    };
    for (const Case& c : cases) {
        bool shown = false;
        wxTEST_DIALOG(Activate(c.row), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                          shown = true;
                          EXPECT_EQ(FromWx(dialog.GetTitle()), "Узел А");
                          std::vector<bool> on;
                          EXPECT_EQ(RadioLabels(dialog, &on), (std::vector<std::string>{"2", "4", "7", "9"}));
                          EXPECT_EQ(on, c.on);
                          const std::vector<std::string> table = TableTexts(dialog);
                          // The switch in slot 7 is not polled: no readings, no rows until it is read, and
                          // a line that says so (before, an empty table without a word).
                          if (c.unpolled) {
                              EXPECT_TRUE(table.empty()) << ::testing::PrintToString(table);
                              EXPECT_EQ(TableNote(dialog),
                                        "Плата не опрашивается.\nНажмите «Получить параметры», чтобы прочитать её.");
                              Press(ButtonIn(&dialog, "Получить параметры"));
                          }
                          const std::vector<std::string> read = TableTexts(dialog);
                          ASSERT_FALSE(read.empty());
                          EXPECT_EQ(read[0], c.firstLabel);
                          EXPECT_EQ(TableNote(dialog), "");
                      }));
        EXPECT_TRUE(shown);
    }
    // The polled power board was read as the dialog opened: 48.0 V in.
    EXPECT_EQ(List().LastReadings(1, 2).at(0), 48.0);
    // A group row opens nothing (an unexpected dialog would fail the test).
    Activate({"Север"});
}

// Shows the dialog that a test got modally (the hook answers it without showing it) and lets the toolkit
// lay it out as on the screen.
void ShowAndSettle(wxDialog& dialog) {
    dialog.Show();
    for (int i = 0; i < 30; ++i) {
        wxYield();
        wxMilliSleep(10);
    }
}

// The "График" buttons, by row, that do not lie wholly inside the dialog's client area and the part of
// the table's panel that can be seen.
std::vector<size_t> GraphButtonsOutOfSight(wxDialog& dialog) {
    const wxRect client(dialog.ClientToScreen(wxPoint(0, 0)), dialog.GetClientSize());
    wxScrolledWindow* panel = WindowsOf<wxScrolledWindow>(&dialog).at(0);
    const wxRect seen = wxRect(panel->ClientToScreen(wxPoint(0, 0)), panel->GetClientSize()).Intersect(client);
    std::vector<size_t> hidden;
    size_t row = 0;
    for (wxButton* button : WindowsOf<wxButton>(&dialog)) {
        if (button->GetLabel() != L"График") continue;
        if (!seen.Contains(button->GetScreenRect())) hidden.push_back(row);
        ++row;
    }
    EXPECT_GT(row, 0u);
    return hidden;
}

// Before, only the first display fitted the table: refilled, it was laid out wider than the dialog and
// its "График" buttons lay outside, under the toolkit's hidden scroll bar.
TEST_F(UnitDialogTest, EveryGraphButtonStaysInSightWhenTheTableIsRefilled) {
    struct Case {
        std::string what;
        std::function<void(ChangeNodeDlg&)> act;
    };
    const auto board = [](size_t row) {
        return [row](ChangeNodeDlg& dialog) { TurnOn(WindowsOf<wxRadioButton>(&dialog)[row]); };
    };
    const std::vector<Case> cases{
        {"first display", [](ChangeNodeDlg&) {}},
        {"another board", board(1)},
        {"back", board(0)},
        {"another board again", board(1)},
        {"threshold dialog closed", [](ChangeNodeDlg& dialog) { Press(ButtonIn(&dialog, "Установить границы")); }},
    };
    wxTEST_DIALOG(Activate({"Север", "Узел А", "2"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      ShowAndSettle(dialog);
                      for (const Case& c : cases) {
                          c.act(dialog);
                          ShowAndSettle(dialog);
                          EXPECT_EQ(GraphButtonsOutOfSight(dialog), std::vector<size_t>{}) << c.what;
                      }
                      dialog.Hide();
                  }),
                  OnDialog<BoundDlg>([](BoundDlg&) {}));
}

// The rows of the parameter table whose value is marked as outside its limits (shown in red).
std::vector<size_t> MarkedRows(wxWindow& dialog) {
    std::vector<size_t> marked;
    wxScrolledWindow* table = WindowsOf<wxScrolledWindow>(&dialog).at(0);
    const std::vector<wxStaticText*> texts = WindowsOf<wxStaticText>(table);
    for (size_t i = 1; i < texts.size(); i += 2)
        if (texts[i]->GetForegroundColour() == *wxRED) marked.push_back(i / 2);
    return marked;
}

// Before, a limit pair with one bound 0 was not shown (41.50 °C against 0 to 40 looked like a reading
// without limits) and a reading outside its limits was not marked.
TEST_F(UnitDialogTest, TableShowsTheLimitsInEffectMarksReadingsOutsideAndPowerInDbm) {
    OnCore([&](NodeList& list) { list.SetBound(1, 2, 0, 0, 50); });
    OnCore([&](NodeList& list) { list.SetBound(1, 2, 1, -7, 2); });
    OnCore([&](NodeList& list) { list.SetBound(1, 2, 3, 0, 40); });
    OnCore([&](NodeList& list) { list.SetBound(1, 4, 8, 0.01, 2); });
    std::vector<std::string> psu, optical;
    std::vector<size_t> psuMarked, opticalMarked;
    wxTEST_DIALOG(Activate({"Север", "Узел А", "2"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      psu = TableTexts(dialog);
                      psuMarked = MarkedRows(dialog);
                      TurnOn(WindowsOf<wxRadioButton>(&dialog)[1]);
                      optical = TableTexts(dialog);
                      opticalMarked = MarkedRows(dialog);
                  }));
    EXPECT_EQ(psu, (std::vector<std::string>{"   0.00 <= Входное напряжение, В <= 50.00", "48.00",
                                             "   -7.00 <= Выходное напряжение, В <= 2.00", "12.10",
                                             "   Ток нагрузки, А", "2.50", "   0.00 <= Температура, °C <= 40.00", "41.50",
                                             "   Вентилятор, об/мин", "3000.00"}));
    EXPECT_EQ(psuMarked, (std::vector<size_t>{1, 3}));
    ASSERT_EQ(optical.size(), 20u) << ::testing::PrintToString(optical);
    EXPECT_EQ(optical[6], "   TX Power модуля 1, мВт");
    EXPECT_EQ(optical[7], "0.50 (-3.0 dBm)");
    EXPECT_EQ(optical[9], "0.00 (<-40 dBm)");
    // Module 2's page fails its checksum: every value -1. Both limits set: the dBm figure stays.
    EXPECT_EQ(optical[16], "   0.01 <= TX Power модуля 2, мВт <= 2.00");
    EXPECT_EQ(optical[17], "-1.00 (<-40 dBm)");
    EXPECT_EQ(optical[19], "-1.00 (<-40 dBm)");
    EXPECT_EQ(opticalMarked, (std::vector<size_t>{8}));
}

// Before, a read the unit did not answer (a wrong community) showed its failure values, -1.00 and
// -0.10, as readings.
TEST_F(UnitDialogTest, AReadTheUnitDidNotAnswerShowsNoReadingsAndSaysSo) {
    struct Case {
        std::vector<std::string> row;
        int unit;  // given a community it does not answer, unless 0
    };
    const std::vector<Case> cases{
        {{"Север", "Узел Г"}, 0},  // answers only its own community
        {{"Север", "Узел А", "2"}, 1},
    };
    for (const Case& c : cases) {
        if (c.unit) {
            bool kept = false;
            OnCore([&](NodeList& list) { kept = list.SetCommunity(c.unit, "x"); });
            ASSERT_TRUE(kept);
        }
        std::vector<std::string> table;
        std::string note;
        wxTEST_DIALOG(Activate(c.row), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                          Press(ButtonIn(&dialog, "Получить параметры"));
                          table = TableTexts(dialog);
                          note = TableNote(dialog);
                      }));
        ASSERT_EQ(table.size(), 10u) << ::testing::PrintToString(table);
        for (size_t i = 1; i < table.size(); i += 2) EXPECT_EQ(table[i], "N/A") << table[i - 1];
        EXPECT_EQ(note, "Блок не ответил.");
    }
    // The readings kept are those the unit gave: none.
    EXPECT_TRUE(List().LastReadings(1, 2).empty());
}

// Before, a unit that never answered and has no known boards got only "Блок недоступен!": its community,
// the likeliest reason, could not be mended from the window.
TEST_F(UnitDialogTest, TheCommunityOfAUnitThatNeverAnsweredIsChangedInItsDialog) {
    CloseWindow();
    std::filesystem::remove_all(station / "rrd" / "Узел Г");
    OpenWindow();
    ASSERT_TRUE(List().Boards(4).empty());
    std::vector<std::string> texts;
    SeenMessageBox question;
    wxTEST_DIALOG(Activate({"Север", "Узел Г"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      for (wxStaticText* text : WindowsOf<wxStaticText>(&dialog)) texts.push_back(FromWx(text->GetLabel()));
                      std::vector<wxTextCtrl*> fields = WindowsOf<wxTextCtrl>(&dialog);
                      ASSERT_EQ(fields.size(), 3u);  // the community, the wait and the tries
                      EXPECT_EQ(FromWx(fields[0]->GetValue()), "public");
                      fields[0]->SetValue("own");
                      Press(ButtonIn(&dialog, "Сохранить"));
                  }),
                  ExpectMessageBox(wxID_YES, question));
    EXPECT_EQ(texts.at(0), "   Блок недоступен!   ");
    EXPECT_EQ(question.message, "Изменить community?");
    EXPECT_EQ(List().Community(4), "own");
}

// A unit's wait for a try and its tries are set in its dialog, also in the one a unit that never
// answered opens; a value out of range or no number is refused with a box that names the range.
// Before, every unit was asked with the station's timing and no dialog showed it.
TEST_F(UnitDialogTest, TheTimingOfAUnitIsSetInItsDialogAlsoWhenItNeverAnswered) {
    using namespace std::chrono_literals;
    CloseWindow();
    std::filesystem::remove_all(station / "rrd" / "Узел Г");
    OpenWindow();
    ASSERT_TRUE(List().Boards(4).empty());
    const std::string waitRange = "Время ожидания ответа должно быть целым числом от 50 до 60000 мс.";
    const std::string triesRange = "Число повторов должно быть целым числом от 0 до 10.";
    struct Case {
        std::string timeout, retries, refusal;
    };
    const Case cases[] = {
        {"49", "3", waitRange}, {"60001", "3", waitRange}, {"2 с", "3", waitRange},  {"", "3", waitRange},
        {"800", "11", triesRange}, {"800", "-1", triesRange}, {"800", "", triesRange}, {" 800 ", "0", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        const auto act = OnUnitDialog([&](ChangeNodeDlg& dialog) {
            std::vector<wxTextCtrl*> fields = WindowsOf<wxTextCtrl>(&dialog);
            ASSERT_EQ(fields.size(), 3u);
            shown = {FromWx(fields[1]->GetValue()), FromWx(fields[2]->GetValue())};
            fields[1]->SetValue(ToWx(c.timeout));
            fields[2]->SetValue(ToWx(c.retries));
            Press(ButtonIn(&dialog, "Сохранить", 1));
        });
        SeenMessageBox refused;
        if (c.refusal.empty()) {
            wxTEST_DIALOG(Activate({"Север", "Узел Г"}), act);
        } else {
            wxTEST_DIALOG(Activate({"Север", "Узел Г"}), act, ExpectMessageBox(wxID_OK, refused));
        }
        EXPECT_EQ(refused.message, c.refusal) << c.timeout << " " << c.retries;
        EXPECT_EQ(shown, (std::vector<std::string>{"500", "3"})) << "the station's until saved";
    }
    EXPECT_EQ(List().Timing(4), (SnmpTiming{800ms, 0}));
    EXPECT_EQ(DataFile("unit_snmp.ini"), "timeout_ms.4=800\nretries.4=0\n");

    // A unit with boards: the third "Сохранить", after the comment's and the community's.
    wxTEST_DIALOG(Activate({"Север", "Узел А"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      std::vector<wxTextCtrl*> fields = WindowsOf<wxTextCtrl>(&dialog);
                      ASSERT_EQ(fields.size(), 4u);
                      EXPECT_EQ(FromWx(fields[2]->GetValue()), "500");
                      EXPECT_EQ(FromWx(fields[3]->GetValue()), "3");
                      fields[2]->SetValue("1500");
                      fields[3]->SetValue("1");
                      Press(ButtonIn(&dialog, "Сохранить", 2));
                  }));
    EXPECT_EQ(List().Timing(1), (SnmpTiming{1500ms, 1}));
    // Both kept over a restart, and shown again.
    CloseWindow();
    OpenWindow();
    EXPECT_EQ(List().Timing(1), (SnmpTiming{1500ms, 1}));
    wxTEST_DIALOG(Activate({"Север", "Узел Г"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      std::vector<wxTextCtrl*> fields = WindowsOf<wxTextCtrl>(&dialog);
                      ASSERT_EQ(fields.size(), 3u);
                      EXPECT_EQ(FromWx(fields[1]->GetValue()), "800");
                      EXPECT_EQ(FromWx(fields[2]->GetValue()), "0");
                  }));
}

// Before, a comment typed and not saved was dropped without a word when another board was shown.
TEST_F(UnitDialogTest, ACommentNotSavedIsOfferedBeforeAnotherBoardIsShown) {
    for (const int answer : {wxID_NO, wxID_YES}) {
        SeenMessageBox question;
        wxTEST_DIALOG(Activate({"Север", "Узел А", "2"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                          WindowsOf<wxTextCtrl>(&dialog).at(0)->SetValue(L"линия на П-12");
                          TurnOn(WindowsOf<wxRadioButton>(&dialog)[1]);
                          // The comment as stored: no question on the way back.
                          TurnOn(WindowsOf<wxRadioButton>(&dialog)[0]);
                      }),
                      ExpectMessageBox(answer, question));
        EXPECT_EQ(question.message, "Сохранить комментарий?");
        EXPECT_EQ(question.caption, "Комментарий");
        EXPECT_EQ(List().GetComment(1, 2), answer == wxID_YES ? "линия на П-12" : "");
    }
}

TEST_F(UnitDialogTest, FormerBoardShowsItsNamesAndItsGraphRequestCarriesItsSlotAndType) {
    std::vector<std::pair<int, int>> graphs;  // (parameter, slot) per request
    std::vector<std::pair<int, int>> typesAndUnits;  // (type index, -1 for a current board; unit id)
    int exports = 0;
    wxTEST_DIALOG(Activate({"Север", "Узел А"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      dialog.Bind(EVT_NODE_GRAPH, [&](wxCommandEvent& event) {
                          auto* data = dynamic_cast<NodeRequestData*>(event.GetClientObject());
                          ASSERT_NE(data, nullptr);
                          graphs.emplace_back(event.GetInt(), data->Get().board.slot);
                          typesAndUnits.emplace_back(data->Get().board.typeIndex, data->Get().unit.id);
                      });
                      dialog.Bind(EVT_NODE_EXPORT, [&](wxCommandEvent&) { ++exports; });
                      TurnOn(WindowsOf<wxRadioButton>(&dialog)[3]);
                      const std::vector<std::string> table = TableTexts(dialog);
                      ASSERT_EQ(table.size(), 9u);
                      EXPECT_EQ(table[0], "   Качество сигнала потока 1");
                      EXPECT_FALSE(ButtonIn(&dialog, "Получить параметры")->IsEnabled());
                      Press(ButtonIn(&dialog, "График", 4));
                      Press(ButtonIn(&dialog, "Экспорт данных в csv"));
                      // Queued: nothing has run yet.
                      EXPECT_TRUE(graphs.empty());
                      wxYield();
                      TurnOn(WindowsOf<wxRadioButton>(&dialog)[1]);
                      Press(ButtonIn(&dialog, "График", 3));
                      wxYield();
                  }));
    EXPECT_EQ(graphs, (std::vector<std::pair<int, int>>{{4, 9}, {3, 4}}));
    EXPECT_EQ(typesAndUnits, (std::vector<std::pair<int, int>>{{2, 1}, {-1, 1}}));
    EXPECT_EQ(exports, 1);
}

TEST_F(UnitDialogTest, MainWindowAnswersTheGraphAndExportRequestsWithThePeriodDialog) {
    std::vector<std::string> periodTitles;
    const auto period = [&](DateChoice& dialog) { periodTitles.push_back(FromWx(dialog.GetTitle())); };
    wxTEST_DIALOG(Activate({"Север", "Узел А"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      Press(ButtonIn(&dialog, "График"));
                      wxYield();
                      Press(ButtonIn(&dialog, "Экспорт данных в csv"));
                      wxYield();
                  }),
                  OnDialog<DateChoice>(period, wxID_CANCEL), OnDialog<DateChoice>(period, wxID_CANCEL));
    EXPECT_EQ(periodTitles, (std::vector<std::string>{"Построить график", "Экспортировать данные"}));
}

// Before, the window's graphs were drawn by a node list of its own that had no databases: the graph
// window opened empty.
TEST_F(UnitDialogTest, AGraphAskedInTheUnitDialogShowsThePolledHistory) {
    Click(ButtonLabelled("Получить параметры"));
    wxTEST_DIALOG(Activate({"Север", "Узел А", "2"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      Press(ButtonIn(&dialog, "График"));
                      wxYield();
                  }),
                  OnDialog<DateChoice>([](DateChoice&) {}, wxID_OK));
    std::vector<GraphFrame*> graphs;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* graph = dynamic_cast<GraphFrame*>(window)) graphs.push_back(graph);
    ASSERT_EQ(graphs.size(), 1u);
    EXPECT_TRUE(graphs[0]->HasPicture());
    EXPECT_TRUE(std::filesystem::exists(station / "rrd" / "1.png"));
    for (GraphFrame* graph : graphs) graph->Destroy();
    wxYield();
}

// Before, a browser that xdg-open could not start went without a word: the toolkit took xdg-open's
// start for the browser's. A stand-in xdg-open ends with the status of a real one.
TEST_F(UnitDialogTest, ABrowserThatCannotBeStartedIsTold) {
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    for (const int status : {3, 0}) {
        testing::TempFolder bin;
        WriteFileBytes(bin / "xdg-open", "#!/bin/sh\necho \"$1\" > " + (bin / "asked").string() + "\nexit " +
                                             std::to_string(status) + "\n");
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        setenv("PATH", (bin.path().string() + ":" + path).c_str(), 1);
        SeenMessageBox told;
        wxTEST_DIALOG(Activate({"Север", "Узел А"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                          Press(ButtonIn(&dialog, "Открыть в браузере"));
                          testing::RunMainLoopUntil([&] { return told.shown; }, std::chrono::seconds(2));
                      }),
                      ExpectMessageBox(wxID_OK, told).Optional());
        setenv("PATH", path.c_str(), 1);
        const std::string unit = "http://" + LoopbackAddress(0);
        EXPECT_EQ(testing::ReadFileBytes(bin / "asked"), unit + "\n") << status;
        EXPECT_EQ(told.shown, status != 0) << status;
        if (told.shown) {
            EXPECT_EQ(told.message, "Не удалось открыть браузер: " + unit);
        }
    }
}

TEST_F(UnitDialogTest, UnitWithOnlyFormerBoardsShowsTheFirstOnesNames) {
    wxTEST_DIALOG(Activate({"Север", "Узел В"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      EXPECT_EQ(RadioLabels(dialog), (std::vector<std::string>{"3"}));
                      EXPECT_EQ(TableTexts(dialog), (std::vector<std::string>{"   Температура, °C",
                                                                              "   Напряжение платы, В",
                                                                              "   Активные порты"}));
                      size_t graphs = 0;
                      for (wxButton* button : WindowsOf<wxButton>(&dialog)) graphs += button->GetLabel() == L"График";
                      EXPECT_EQ(graphs, 3u);
                  }));
}

// Fills the rows of the threshold dialog (lower, upper per row; empty strings keep the field) and
// presses "Сохранить"; `entry` picks the choice first when not negative.
std::function<void(BoundDlg&)> SaveRows(int entry, std::vector<std::pair<std::string, std::string>> rows,
                                        std::vector<std::string>* choices = nullptr) {
    return [=](BoundDlg& dialog) {
        EXPECT_EQ(FromWx(dialog.GetTitle()), "Пороговые значения");
        wxChoice* choice = WindowsOf<wxChoice>(&dialog).at(0);
        if (choices)
            for (const wxString& item : choice->GetStrings()) choices->push_back(FromWx(item));
        if (entry >= 0) {
            choice->SetSelection(entry);
            wxCommandEvent picked(wxEVT_CHOICE, choice->GetId());
            picked.SetInt(entry);
            picked.SetEventObject(choice);
            choice->GetEventHandler()->ProcessEvent(picked);
        }
        std::vector<wxTextCtrl*> fields = WindowsOf<wxTextCtrl>(&dialog);
        for (size_t i = 0; i < rows.size() && 2 * i + 1 < fields.size(); ++i) {
            fields[2 * i]->SetValue(ToWx(rows[i].first));
            fields[2 * i + 1]->SetValue(ToWx(rows[i].second));
        }
        Press(ButtonIn(&dialog, "Сохранить"));
    };
}

TEST_F(UnitDialogTest, TypeSaveReplacesEveryUnitsLimitAndUnitSaveOnlyThatBoards) {
    OnCore([&](NodeList& list) { list.SetBound(2, 1, 0, -1, 5); });
    OnCore([&](NodeList& list) { list.SetBound(2, 1, 1, 2, -1); });
    // Unit mode from the unit dialog of Узел А: its power board (entry 0).
    std::vector<std::string> choices;
    SeenMessageBox question, warning;
    wxTEST_DIALOG(Activate({"Север", "Узел А"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      Press(ButtonIn(&dialog, "Установить границы"));
                  }),
                  OnDialog<BoundDlg>(SaveRows(-1, {{"1,5", "1e3"}, {"-7", "abc"}}, &choices)),
                  ExpectMessageBox(wxID_OK, warning));
    EXPECT_TRUE(warning.shown);
    EXPECT_EQ(choices, (std::vector<std::string>{"2: PSU-48", "4: OPT-2SFP", "7: ETH-8"}));
    // "abc" is refused by the field's filter as typed, but a pasted text gets here: "abc" holds no number.
    EXPECT_EQ(List().GetBounds(1, 2), Limits(5, LimitPair{0, 0}));

    wxTEST_DIALOG(Activate({"Север", "Узел А"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      Press(ButtonIn(&dialog, "Установить границы"));
                  }),
                  OnDialog<BoundDlg>(SaveRows(-1, {{"1,5", "1e3"}, {"-7", "2"}})), ExpectMessageBox(wxID_YES, question));
    EXPECT_EQ(question.message, "Вы действительно хотите изменить границы блока?");
    EXPECT_EQ(question.caption, "Внимание");
    EXPECT_EQ(List().GetBounds(1, 2), (Limits{{1.5, 1000}, {-7, 2}, {0, 0}, {0, 0}, {0, 0}}));
    // Another unit's board of the same type keeps its limits; the pair (-1, 5) shows "0" and "0".
    EXPECT_EQ(List().GetBounds(2, 1), (Limits{{-1, 5}, {2, -1}, {0, 0}, {0, 0}, {0, 0}}));

    std::vector<std::string> shown;
    wxTEST_DIALOG(Activate({"Север", "Узел Б"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      Press(ButtonIn(&dialog, "Установить границы"));
                  }),
                  OnDialog<BoundDlg>([&](BoundDlg& dialog) {
                      for (wxTextCtrl* field : WindowsOf<wxTextCtrl>(&dialog)) shown.push_back(FromWx(field->GetValue()));
                  }));
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "0", "2.00", "0", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}));

    // Type mode: the catalogue's types by name. The changed row is stored, on every board of the type; the
    // other rows keep each board's own limits.
    choices.clear();
    wxTEST_DIALOG(ClickMenu(MainFrame::kMenuCommonLimits), OnDialog<BoundDlg>(SaveRows(-1, {{"40", "60"}}, &choices)),
                  ExpectMessageBox(wxID_YES, question));
    EXPECT_EQ(question.message,
              "Вы действительно хотите установить границы для всех блоков типа? Границы отдельных блоков будут "
              "перезаписаны.");
    ASSERT_EQ(choices.size(), 5u);
    EXPECT_EQ(choices[0], "Блок питания");
    EXPECT_EQ(List().GetBounds(1, 2), (Limits{{40, 60}, {-7, 2}, {0, 0}, {0, 0}, {0, 0}}));
    EXPECT_EQ(List().GetBounds(2, 1), (Limits{{40, 60}, {2, -1}, {0, 0}, {0, 0}, {0, 0}}));
    EXPECT_EQ(List().TypeLimitsOf(1), (Limits{{40, 60}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));

    // What the dialog stored is what kestal-cli reads from the files, and the other way round.
    EXPECT_EQ(Cli({"limits", "Узел А", "2"}),
              "U_in\tВходное напряжение, В\t40\t60\nU_out\tВыходное напряжение, В\t-7\t2\n"
              "I_load\tТок нагрузки, А\t0\t0\nTemp\tТемпература, °C\t0\t0\nFan\tВентилятор, об/мин\t0\t0\n");
    CloseWindow();
    Cli({"limits", "Узел Б", "1", "U_out", "3", "4.5"});
    OpenWindow();
    std::vector<std::string> fields;
    wxTEST_DIALOG(Activate({"Север", "Узел Б"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      Press(ButtonIn(&dialog, "Установить границы"));
                  }),
                  OnDialog<BoundDlg>([&](BoundDlg& dialog) {
                      for (wxTextCtrl* field : WindowsOf<wxTextCtrl>(&dialog)) fields.push_back(FromWx(field->GetValue()));
                  }));
    ASSERT_GE(fields.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 4),
              (std::vector<std::string>{"40.00", "60.00", "3.00", "4.50"}));
}

TEST_F(UnitDialogTest, FieldWithoutANumberStoresNothingAndIsNamed) {
    OnCore([&](NodeList& list) { list.SetBound(1, 2, 0, 1, 2); });
    struct Case {
        std::vector<std::pair<std::string, std::string>> rows;
        std::string named;
    };
    const std::vector<Case> cases{
        {{{"5", "6"}, {"", "1"}}, "Строка «Выходное напряжение, В», нижняя граница: не число. Границы не сохранены."},
        {{{"5", "-"}}, "Строка «Входное напряжение, В», верхняя граница: не число. Границы не сохранены."},
        {{{"5", "1e999"}},
         "Строка «Входное напряжение, В», верхняя граница: число вне допустимых пределов. Границы не сохранены."},
    };
    for (const Case& c : cases) {
        SeenMessageBox warning;
        wxTEST_DIALOG(ClickMenu(MainFrame::kMenuCommonLimits), OnDialog<BoundDlg>(SaveRows(-1, c.rows)),
                      ExpectMessageBox(wxID_OK, warning));
        EXPECT_EQ(warning.message, c.named);
        EXPECT_EQ(warning.caption, "Внимание");
        EXPECT_EQ(List().GetBounds(1, 2)[0], LimitPair(1, 2));
        EXPECT_EQ(List().TypeLimitsOf(1)[0], LimitPair(0, 0));
    }
}

TEST_F(UnitDialogTest, ChangedCommunitySurvivesARestart) {
    // Unit 4 answers only "own": asked with the station's community it keeps the board it was known to
    // have, named as its type names its boards.
    ASSERT_EQ(List().Boards(4).size(), 1u);
    EXPECT_TRUE(List().ModelUnknown(4));
    SeenMessageBox question;
    wxTEST_DIALOG(Activate({"Север", "Узел Г"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      wxTextCtrl* community = WindowsOf<wxTextCtrl>(&dialog).at(1);
                      EXPECT_EQ(FromWx(community->GetValue()), "public");
                      community->SetValue("own");
                      Press(ButtonIn(&dialog, "Сохранить", 1));
                  }),
                  ExpectMessageBox(wxID_YES, question));
    EXPECT_EQ(question.message, "Изменить community?");
    EXPECT_EQ(question.caption, "community");
    // Before, the next start asked the unit with the default again.
    CloseWindow();
    OpenWindow();
    EXPECT_EQ(List().Community(4), "own");
    ASSERT_EQ(List().Boards(4).size(), 1u);
    EXPECT_FALSE(List().ModelUnknown(4));
    EXPECT_EQ(List().BoardName(4, 1), "PSU-48");
}

TEST_F(UnitDialogTest, PolledBoardsAndCommentAreChangedOnlyOnYes) {
    for (const int answer : {wxID_NO, wxID_YES}) {
        SeenMessageBox polledQuestion, commentQuestion;
        wxTEST_DIALOG(Activate({"Север", "Узел А", "4"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                          std::vector<wxCheckBox*> checks = WindowsOf<wxCheckBox>(&dialog);
                          ASSERT_EQ(checks.size(), 3u);
                          EXPECT_EQ((std::vector<bool>{checks[0]->GetValue(), checks[1]->GetValue(), checks[2]->GetValue()}),
                                    (std::vector<bool>{true, true, false}));
                          checks[0]->SetValue(false);
                          checks[2]->SetValue(true);
                          Press(ButtonIn(&dialog, "Установить опрашиваемые платы"));
                          WindowsOf<wxTextCtrl>(&dialog).at(0)->SetValue(L"модули заменены");
                          Press(ButtonIn(&dialog, "Сохранить", 0));
                      }),
                      ExpectMessageBox(answer, polledQuestion), ExpectMessageBox(answer, commentQuestion));
        EXPECT_EQ(polledQuestion.message,
                  "Вы действительно хотите изменить опрашиваемые платы? Платы с убранным флажком опрашиваться не будут.");
        EXPECT_EQ(polledQuestion.caption, "Внимание");
        // Before, the question's buttons said "Yes" and "No" in English.
        EXPECT_EQ(polledQuestion.buttons, (std::vector<std::string>{"Да", "Нет"}));
        EXPECT_EQ(commentQuestion.message, "Сохранить комментарий?");
        EXPECT_EQ(commentQuestion.caption, "Комментарий");
        const bool yes = answer == wxID_YES;
        EXPECT_EQ(List().PolledSlots(1), (yes ? std::set<int>{4, 7} : std::set<int>{2, 4}));
        EXPECT_EQ(List().GetComment(1, 4), yes ? "модули заменены" : "");
    }
    // Opened again, the dialog shows what was kept: the ticks and the comment of the board shown.
    wxTEST_DIALOG(Activate({"Север", "Узел А", "4"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      std::vector<wxCheckBox*> checks = WindowsOf<wxCheckBox>(&dialog);
                      EXPECT_EQ((std::vector<bool>{checks[0]->GetValue(), checks[1]->GetValue(), checks[2]->GetValue()}),
                                (std::vector<bool>{false, true, true}));
                      EXPECT_EQ(FromWx(WindowsOf<wxTextCtrl>(&dialog).at(0)->GetValue()), "модули заменены");
                      // The comment belongs to its board: another board shows its own.
                      TurnOn(WindowsOf<wxRadioButton>(&dialog)[0]);
                      EXPECT_EQ(FromWx(WindowsOf<wxTextCtrl>(&dialog).at(0)->GetValue()), "");
                  }));
}

// Before, a poll that found a board in a lower slot while the dialogs were open moved their actions to
// the board that took the shown board's place in the list: the read, the polled boards and the limits
// went to slot 3 instead of slot 7.
TEST_F(UnitDialogTest, APollFindingABoardInALowerSlotLeavesTheUnitDialogOnItsBoard) {
    std::vector<std::string> table;
    SeenMessageBox polledQuestion;
    wxTEST_DIALOG(Activate({"Север", "Узел А", "7"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      ASSERT_TRUE(sim->Signal());
                      frame->DoPoll();  // what the poll timer does when it runs out
                      ASSERT_EQ(List().Boards(1).size(), 4u);
                      Press(ButtonIn(&dialog, "Получить параметры"));
                      table = TableTexts(dialog);
                      // The rows of slots 2, 4 and 7: slot 7 polled from now on, slot 2 no longer.
                      std::vector<wxCheckBox*> checks = WindowsOf<wxCheckBox>(&dialog);
                      ASSERT_EQ(checks.size(), 3u);
                      checks[0]->SetValue(false);
                      checks[2]->SetValue(true);
                      Press(ButtonIn(&dialog, "Установить опрашиваемые платы"));
                  }),
                  ExpectMessageBox(wxID_YES, polledQuestion));
    ASSERT_GE(table.size(), 2u);
    EXPECT_EQ(table[0], "   Температура, °C");
    EXPECT_EQ(table[1], "40.00");
    EXPECT_EQ(List().LastReadings(1, 7).at(0), 40.0);
    // The board found meanwhile keeps being polled: it was not in the dialog.
    EXPECT_EQ(List().PolledSlots(1), (std::set<int>{3, 4, 7}));
}

TEST_F(UnitDialogTest, APollFindingABoardInALowerSlotLeavesTheThresholdDialogOnItsBoard) {
    SeenMessageBox question;
    wxTEST_DIALOG(Activate({"Север", "Узел А", "7"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      Press(ButtonIn(&dialog, "Установить границы"));
                  }),
                  OnDialog<BoundDlg>([&](BoundDlg& dialog) {
                      wxChoice* choice = WindowsOf<wxChoice>(&dialog).at(0);
                      ASSERT_EQ(FromWx(choice->GetString(2)), "7: ETH-8");
                      choice->SetSelection(2);
                      wxCommandEvent picked(wxEVT_CHOICE, choice->GetId());
                      picked.SetInt(2);
                      picked.SetEventObject(choice);
                      choice->GetEventHandler()->ProcessEvent(picked);
                      std::vector<wxTextCtrl*> fields = WindowsOf<wxTextCtrl>(&dialog);
                      fields.at(0)->SetValue("1");
                      fields.at(1)->SetValue("2");
                      ASSERT_TRUE(sim->Signal());
                      frame->DoPoll();
                      ASSERT_EQ(List().Boards(1).size(), 4u);
                      Press(ButtonIn(&dialog, "Сохранить"));
                  }),
                  ExpectMessageBox(wxID_YES, question));
    EXPECT_EQ(List().GetBounds(1, 7), (Limits{{1, 2}, {0, 0}, {0, 0}}));
    for (int slot : {2, 3, 4}) EXPECT_EQ(List().GetBounds(1, slot).at(0), (LimitPair{0, 0})) << slot;
}

TEST(UnitWebAddress, IsTheAddressWithoutItsPort) {
    EXPECT_EQ(UnitWebAddress("10.0.0.7"), "http://10.0.0.7");
    EXPECT_EQ(UnitWebAddress("10.0.0.7:16161"), "http://10.0.0.7");
    for (const std::string bad : {"", "10.0.0", "host.example", "10.0.0.7/x", "10.0.0.7:1 --new-window"})
        EXPECT_EQ(UnitWebAddress(bad), std::nullopt) << bad;
}

// The window never waits for the network. Unit А falls silent once the window is open, so that a poll
// waits out its timeout; unit Б answers at once.
class WindowNeverWaitsTest : public testing::StationWindowTest {
protected:
    void SetUp() override {
        StartUnits("[unit " + LoopbackAddress(0) + "]\nsilent = signal 1\nboard 2 = PSU-48\nparam 2 .3.0 = 480\n"
                   "[unit " + LoopbackAddress(1) + "]\nboard 4 = ETH-8\nparam 4 .3.0 = 452\n");
        WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Узел А", "2", Address(1), "Узел Б"});
        // The poll timer runs out four seconds after the start.
        WriteFileBytes(TimerFilePath(station.path()), "1\n0:04");
        OpenWindow();
        ASSERT_TRUE(sim->Signal());
    }

    bool PollRuns() const { return frame->Core().Activity().running == "опрос"; }
};

// Before, a poll by the timer froze every window until it had ended: the unit dialog opened only then.
TEST_F(WindowNeverWaitsTest, DuringATimerPollAUnitDialogOpensAtOnceAndItsLimitIsStoredAfterThePoll) {
    ASSERT_TRUE(testing::RunMainLoopUntil([&] { return PollRuns(); }, std::chrono::seconds(10))) << "no poll by the timer";
    bool openedDuringPoll = false, savedDuringPoll = false;
    std::string waiting;
    SeenMessageBox question;
    wxTEST_DIALOG(Activate({"Север", "Узел Б", "4"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      openedDuringPoll = PollRuns();
                      Press(ButtonIn(&dialog, "Установить границы"));
                  }),
                  OnDialog<BoundDlg>([&](BoundDlg& dialog) {
                      std::vector<wxTextCtrl*> fields = WindowsOf<wxTextCtrl>(&dialog);
                      fields.at(0)->SetValue("10");
                      fields.at(1)->SetValue("40");
                      Press(ButtonIn(&dialog, "Сохранить"));
                      savedDuringPoll = PollRuns();
                      waiting = StatusText(1);
                  }),
                  ExpectMessageBox(wxID_YES, question));
    EXPECT_TRUE(openedDuringPoll);
    EXPECT_TRUE(savedDuringPoll);
    // The operator sees that the save waits for the poll.
    EXPECT_EQ(waiting, "Ждут окончания опроса: чтение платы, сохранение границ");
    WaitForCore();

    EXPECT_EQ(List().GetBounds(2, 4).at(0), (LimitPair{10, 40}));
    // The limit file: the type, then the limits of each parameter, the temperature's first.
    std::istringstream limitFile(testing::ReadFileBytes(station / "rrd" / "Узел Б" / "4.txt"));
    std::string type, lower, upper;
    limitFile >> type >> lower >> upper;
    EXPECT_EQ(lower + " " + upper, "10 40");
    // The poll's readings landed.
    EXPECT_EQ(StatusText(0).rfind("Последний опрос: ", 0), 0u) << StatusText(0);
    EXPECT_DOUBLE_EQ(List().LastReadings(2, 4).at(0), 45.2);
}

}  // namespace
}  // namespace kestal

namespace kestal {
namespace {

// The choice "Доступен через" of a dialog set to `name` and saved with the button beside it.
void ChooseUpstream(wxWindow& dialog, const std::string& name) {
    std::vector<UpstreamChoice*> choices = WindowsOf<UpstreamChoice>(&dialog);
    ASSERT_EQ(choices.size(), 1u);
    choices[0]->SetValue(ToWx(name));
    for (wxButton* button : WindowsOf<wxButton>(choices[0]->GetParent())) {
        if (button->GetParent() == choices[0]->GetParent() && FromWx(button->GetLabel()) == "Сохранить") {
            Press(button);
            return;
        }
    }
    ADD_FAILURE() << "no button beside the choice";
}

// "Доступен через" in the unit dialog and the group dialog: stored through the core, a closed chain
// refused with the core's words and nothing stored.
TEST_F(UnitDialogTest, TheUpstreamIsChosenInTheUnitAndGroupDialogsAndAClosedChainIsRefused) {
    std::vector<std::string> offered;
    wxTEST_DIALOG(Activate({"Север", "Узел Б"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      UpstreamChoice* choice = WindowsOf<UpstreamChoice>(&dialog).at(0);
                      EXPECT_EQ(FromWx(choice->GetValue()), "нет");
                      for (const wxString& item : choice->GetStrings()) offered.push_back(FromWx(item));
                      ChooseUpstream(dialog, "Узел А");
                  }));
    EXPECT_EQ(offered, (std::vector<std::string>{"нет", "Узел А", "Узел В", "Узел Г"}));
    EXPECT_EQ(DataFile("upstream.ini"), "unit.2=1\n");

    SeenMessageBox refused;
    wxTEST_DIALOG(Activate({"Север", "Узел А"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      ChooseUpstream(dialog, "Узел Б");
                  }),
                  ExpectMessageBox(wxID_OK, refused));
    EXPECT_NE(refused.message.find("Цепочка «Узел А» → «Узел Б» → «Узел А» замкнута"), std::string::npos)
        << refused.message;
    EXPECT_EQ(DataFile("upstream.ini"), "unit.2=1\n");

    wxTEST_DIALOG(OpenGroupDialog(frame, frame->Core(), "Север"),
                  OnDialog<GroupDialog>([&](GroupDialog& dialog) { ChooseUpstream(dialog, "Узел В"); }));
    EXPECT_EQ(DataFile("upstream.ini"), "unit.2=1\ngroup.Север=3\n");
    EXPECT_EQ(List().Upstreams(), (std::map<int, int>{{1, 3}, {2, 1}, {4, 3}}));
    // The unit dialog shows the group's setting beside the unit's own.
    std::vector<std::string> texts;
    wxTEST_DIALOG(Activate({"Север", "Узел А"}), OnUnitDialog([&](ChangeNodeDlg& dialog) {
                      for (wxStaticText* text : WindowsOf<wxStaticText>(&dialog)) texts.push_back(FromWx(text->GetLabel()));
                  }));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Настройка группы «Север»: через «Узел В»"), texts.end());
}

// Whether the toolkit shows a list of completions over `dialog`.
bool CompletionsShownOver(wxWindow& dialog) {
    bool shown = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        shown = shown || (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP &&
                          gtk_widget_get_visible(GTK_WIDGET(window)) &&
                          gtk_window_get_transient_for(window) == GTK_WINDOW(dialog.GetHandle()));
    }
    g_list_free(windows);
    return shown;
}

// The group dialog opens with the focus in "Доступен через": the field shows its setting without the
// list of completions covering the dialog; typing opens the list.
TEST_F(UnitDialogTest, TheGroupDialogOpensWithoutItsCompletionsOverIt) {
    // Opened as the operator opens it: while the toolkit handles a click of theirs.
    std::unique_ptr<GroupDialog> opened;
    const auto open = [&](wxMouseEvent& click) {
        click.Skip();
        if (opened) return;
        opened = std::make_unique<GroupDialog>(frame, frame->Core(), "Север");
        opened->Show();
        // The toolkit completes only in the window that has the keyboard.
        gtk_window_present(GTK_WINDOW(opened->GetHandle()));
    };
    wxWindow* bar = frame->GetStatusBar();
    bar->Bind(wxEVT_LEFT_DOWN, open);
    wxUIActionSimulator pointer;
    pointer.MouseMove(bar->GetScreenRect().GetPosition() + wxPoint(5, 5));
    pointer.MouseClick();
    ASSERT_TRUE(testing::RunMainLoopUntil([&] { return opened != nullptr; }, std::chrono::seconds(5)));
    bar->Unbind(wxEVT_LEFT_DOWN, open);
    GroupDialog& dialog = *opened;
    UpstreamChoice* choice = WindowsOf<UpstreamChoice>(&dialog).at(0);
    ASSERT_TRUE(testing::RunMainLoopUntil(
        [&] { return gtk_window_is_active(GTK_WINDOW(dialog.GetHandle())) && choice->HasFocus(); },
        std::chrono::seconds(5)));
    EXPECT_FALSE(testing::RunMainLoopUntil([&] { return CompletionsShownOver(dialog); }, std::chrono::seconds(1)));
    // The operator wipes the last letter of a name: the units whose names begin so are listed.
    choice->SetValue(L"Узел А");
    choice->SetInsertionPointEnd();
    wxUIActionSimulator().Char(WXK_BACK);
    EXPECT_TRUE(testing::RunMainLoopUntil([&] { return CompletionsShownOver(dialog); }, std::chrono::seconds(5)));
    dialog.Hide();
}

}  // namespace
}  // namespace kestal
