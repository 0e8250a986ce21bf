// The poll timer in the main window: started through the number entry, stopped with its question (for
// good: its file goes), refused values, restored from its file at the next start, and polling when its
// countdown runs out.
#include <gtest/gtest.h>

#include <set>

#include "gui/gui_test_support.h"
#include "gui/station_window.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "support/unitsim_process.h"
#include "network/poll_countdown.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using testing::AnswerNumberEntry;
using testing::ExpectMessageBox;
using testing::SeenMessageBox;
using testing::SeenNumberEntry;

constexpr const char* kPeriodButton = "Установить период \nсбора данных";
constexpr const char* kNoPeriod = "Период сбора данных не установлен";

class PollTimerTest : public testing::StationWindowTest {
protected:
    std::string TimerFile() const { return testing::ReadFileBytes(TimerFilePath(station.path())); }
    void ClickPeriod() { Click(ButtonLabelled(kPeriodButton)); }
};

TEST_F(PollTimerTest, OneMinuteShowsFiftyNineAtOnceAndStopsWithItsQuestion) {
    OpenWindow();
    SeenNumberEntry entry;
    SeenMessageBox started;
    wxTEST_DIALOG(ClickPeriod(), AnswerNumberEntry(wxID_OK, 1, entry), ExpectMessageBox(wxID_OK, started));

    EXPECT_EQ(entry.caption, "Время");
    ASSERT_FALSE(entry.texts.empty());
    EXPECT_EQ(entry.texts[0], "Введите время в минутах:");
    EXPECT_EQ(entry.start, 60);
    EXPECT_EQ(entry.min, 1);
    EXPECT_EQ(entry.max, 1440);
    EXPECT_EQ(entry.parent, frame.get());
    EXPECT_EQ(started.message, "Таймер успешно запущен!");
    EXPECT_EQ(started.caption, "Таймер");
    EXPECT_TRUE(frame->TimerRunning());
    EXPECT_EQ(StatusText(1), "До следующего опроса осталось 0:59");
    EXPECT_EQ(TimerFile(), "1\n0:59");

    SeenMessageBox question;
    wxTEST_DIALOG(ClickPeriod(), ExpectMessageBox(wxID_NO, question));
    EXPECT_EQ(question.message, "Таймер уже запущен с интервалом в 1 минут. Остановить таймер?");
    EXPECT_EQ(question.caption, "Остановка");
    EXPECT_EQ(question.parent, frame.get());
    EXPECT_TRUE(frame->TimerRunning());

    SeenMessageBox stopped;
    wxTEST_DIALOG(ClickPeriod(), ExpectMessageBox(wxID_YES, question), ExpectMessageBox(wxID_OK, stopped));
    EXPECT_EQ(stopped.message, "Таймер успешно остановлен!");
    EXPECT_EQ(stopped.caption, "Таймер");
    EXPECT_FALSE(frame->TimerRunning());
    EXPECT_EQ(StatusText(1), kNoPeriod);
    EXPECT_FALSE(std::filesystem::exists(TimerFilePath(station.path()))) << "stopping removes the file";
}

TEST_F(PollTimerTest, ADayShows1439Minutes59) {
    OpenWindow();
    SeenNumberEntry entry;
    SeenMessageBox started;
    wxTEST_DIALOG(ClickPeriod(), AnswerNumberEntry(wxID_OK, 1440, entry), ExpectMessageBox(wxID_OK, started));
    EXPECT_EQ(StatusText(1), "До следующего опроса осталось 1439:59");
}

TEST_F(PollTimerTest, ValueOutOfRangeOrCancelStartsNoTimer) {
    OpenWindow();
    for (long value : {0L, 1441L, -3L}) {
        SeenNumberEntry entry;
        SeenMessageBox refused;
        wxTEST_DIALOG(ClickPeriod(), AnswerNumberEntry(wxID_OK, value, entry), ExpectMessageBox(wxID_OK, refused));
        EXPECT_EQ(refused.message, "Введено неверное значение! Таймер не запущен.") << value;
        EXPECT_EQ(refused.caption, "Внимание");
        EXPECT_EQ(refused.parent, nullptr);
        EXPECT_FALSE(frame->TimerRunning());
    }
    SeenNumberEntry entry;
    wxTEST_DIALOG(ClickPeriod(), AnswerNumberEntry(wxID_CANCEL, 5, entry));
    EXPECT_FALSE(frame->TimerRunning());
    EXPECT_EQ(StatusText(1), kNoPeriod);
    EXPECT_EQ(TimerFile(), "");
}

TEST_F(PollTimerTest, RunningCountdownIsRestoredFromItsFileAtTheNextStart) {
    testing::WriteFileBytes(TimerFilePath(station.path()), "10\n3:20");
    OpenWindow();
    EXPECT_TRUE(frame->TimerRunning());
    EXPECT_EQ(StatusText(1), "До следующего опроса осталось 3:19");

    // The window going writes where the countdown stands.
    CloseWindow();
    const std::string saved = TimerFile();
    EXPECT_EQ(saved.substr(0, 6), "10\n3:1") << saved;

    OpenWindow();
    EXPECT_TRUE(frame->TimerRunning());
}

// A timer stopped by the operator started again at the next start: its file stayed behind.
TEST_F(PollTimerTest, AStoppedTimerStaysStoppedAfterARestart) {
    OpenWindow();
    SeenNumberEntry entry;
    SeenMessageBox started, question, stopped;
    wxTEST_DIALOG(ClickPeriod(), AnswerNumberEntry(wxID_OK, 10, entry), ExpectMessageBox(wxID_OK, started));
    wxTEST_DIALOG(ClickPeriod(), ExpectMessageBox(wxID_YES, question), ExpectMessageBox(wxID_OK, stopped));
    CloseWindow();
    OpenWindow();
    EXPECT_FALSE(frame->TimerRunning());
    EXPECT_EQ(StatusText(1), kNoPeriod);
}

TEST_F(PollTimerTest, ATimerFileThatCannotBeRemovedIsReported) {
    OpenWindow();
    SeenNumberEntry entry;
    SeenMessageBox started;
    wxTEST_DIALOG(ClickPeriod(), AnswerNumberEntry(wxID_OK, 10, entry), ExpectMessageBox(wxID_OK, started));
    // A folder with something in it in the file's place: it cannot be removed.
    const std::filesystem::path file = TimerFilePath(station.path());
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "inside");

    SeenMessageBox question, stopped, kept;
    wxTEST_DIALOG(ClickPeriod(), ExpectMessageBox(wxID_YES, question), ExpectMessageBox(wxID_OK, stopped),
                  ExpectMessageBox(wxID_OK, kept));
    EXPECT_FALSE(frame->TimerRunning());
    EXPECT_EQ(stopped.message, "Таймер успешно остановлен!");
    EXPECT_EQ(kept.caption, "Внимание");
    EXPECT_NE(kept.message.find(file.string()), std::string::npos) << kept.message;
    EXPECT_NE(kept.message.find("таймер запустится снова"), std::string::npos) << kept.message;
}

// A damaged file used to stop the timer without a word, and a timer started afterwards wrote over it.
TEST_F(PollTimerTest, DamagedTimerFileIsReportedAndKeptAndTheTimerStaysStopped) {
    const std::filesystem::path file = TimerFilePath(station.path());
    testing::WriteFileBytes(file, "10\n");
    SeenMessageBox damaged;
    wxTEST_DIALOG(OpenWindow(), ExpectMessageBox(wxID_OK, damaged));
    EXPECT_EQ(damaged.caption, "Внимание");
    EXPECT_NE(damaged.message.find(file.string()), std::string::npos) << damaged.message;
    EXPECT_NE(damaged.message.find("строка 2"), std::string::npos) << damaged.message;
    EXPECT_NE(damaged.message.find("timer.txt.damaged"), std::string::npos) << damaged.message;
    EXPECT_FALSE(frame->TimerRunning());
    EXPECT_EQ(StatusText(1), kNoPeriod);

    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(testing::ReadFileBytes(file.string() + ".damaged"), "10\n");
}

TEST_F(PollTimerTest, CountdownRunningOutPollsAndStartsAgainFromTheFullPeriod) {
    testing::WriteFileBytes(TimerFilePath(station.path()), "1\n0:02");
    OpenWindow();
    EXPECT_EQ(StatusText(1), "До следующего опроса осталось 0:01");
    EXPECT_EQ(StatusText(0), "Опроса пока не было");

    ASSERT_TRUE(testing::RunMainLoopUntil([&] { return StatusText(1) == "До следующего опроса осталось 0:59"; }, 20s))
        << StatusText(1);
    EXPECT_EQ(StatusText(0).rfind("Последний опрос: ", 0), 0u) << StatusText(0);
    EXPECT_TRUE(frame->TimerRunning());
}

// The timer's poll runs on the station core without a box: the status line tells how far it has come,
// and the countdown stands still until it has ended.
TEST_F(PollTimerTest, TheCountdownStandsStillWhileItsOwnPollRunsAndTheStatusLineTellsTheProgress) {
    // A unit that answers late, so that the poll lasts a while.
    StartUnits("[unit " + testing::LoopbackAddress(0) + "]\nmodel = 7\ndelay_ms = 300\nboard 2 = PSU-48\n"
               "param 2 .3.0 = 480\n");
    WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Узел А"});
    testing::WriteFileBytes(TimerFilePath(station.path()), "1\n0:02");

    testing::LogCapture log;
    std::set<std::string> progress, countdown;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!frame || frame->Core().Activity().running != "опрос") return;
        progress.insert(StatusText(0));
        countdown.insert(StatusText(1));
    });
    watch.Start(20);
    ShowWindow();
    ASSERT_TRUE(testing::RunMainLoopUntil([&] { return StatusText(1) == "До следующего опроса осталось 0:59"; }, 30s))
        << StatusText(1);
    ASSERT_FALSE(progress.empty()) << "no poll was seen running";
    EXPECT_TRUE(progress.count("Идет опрос...") || progress.count("Идет опрос: 0 из 1")) << *progress.begin();
    EXPECT_EQ(countdown, (std::set<std::string>{"До следующего опроса осталось 0:00"}));
    EXPECT_EQ(StatusText(0).rfind("Последний опрос: ", 0), 0u) << StatusText(0);
    EXPECT_TRUE(frame->TimerRunning());
    // The ticks skipped while the poll ran (a second each, the poll takes longer) are one line in the
    // diagnostic log. Before, they were skipped without a word.
    int skipped = 0;
    for (const std::string& line : log.Messages(boost::log::trivial::warning))
        skipped += line == "Poll timer: a poll still runs; its ticks are skipped until it has ended";
    EXPECT_EQ(skipped, 1);
}

}  // namespace
}  // namespace kestal
