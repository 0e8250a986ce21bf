// The notification channels in the window: the dialog writes notify.ini and notify_secrets.ini as
// typed, shows no secret again and keeps one not retyped, refuses a channel with a bad URL, sends a
// test message; the status line tells a channel whose destination is down after a poll.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "gui/gui_test_support.h"
#include "gui/station_window.h"
#include "support/loopback_server_process.h"
#include "support/temp_folder.h"
#include "ui/notify_dialog.h"
#include "ui/wx_text.h"

namespace kestal {
namespace {

using testing::ExpectMessageBox;
using testing::SeenMessageBox;
using OnNotifyDialog = testing::OnDialog<NotifyDialog>;
using namespace std::chrono_literals;

// One fixed value for the tests here, so a plain search for it in a file or a message box tells
// whether the secret got there.
constexpr const char* kSecret = "Tok-7f3a-91c2e5";

// The bytes are read as they are, without newline translation, so tests can compare line ends
// exactly. A file that cannot be opened gives an empty string, the same as an empty file.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. A
// failed stat gives 0, so a missing file cannot pass a check for 0600.
unsigned ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// A webhook channel typed into the dialog: the kind chosen, its URL, and a header with its value.
void TypeWebhook(NotifyDialog& dialog, const std::string& name, const std::string& url, const std::string& secret) {
    dialog.AddChannel();
    dialog.NameField()->SetValue(ToWx(name));
    // The cast holds only while the choice lists the kinds in the order of ChannelKind's values.
    // SetSelection sends no wxEVT_CHOICE, so a handler bound to that event does not run here.
    dialog.KindChoice()->SetSelection(static_cast<int>(ChannelKind::Webhook));
    dialog.UrlField()->SetValue(ToWx(url));
    dialog.HeaderNameField()->SetValue("X-Token");
    dialog.HeaderValue().field->SetValue(ToWx(secret));
    // This box and the two below are what the saved file is expected to show as events=limits and
    // on=begin,end.
    dialog.EventBox("limits")->SetValue(true);
    dialog.OnBegin()->SetValue(true);
    dialog.OnEnd()->SetValue(true);
}

class NotifyDialogTest : public testing::StationWindowTest {
protected:
    std::filesystem::path Settings() const { return station / "data" / "notify.ini"; }
    std::filesystem::path Secrets() const { return station / "data" / "notify_secrets.ini"; }
    // Runs act on the dialog while the menu click is still on the stack, so act may capture the
    // caller's locals by reference. The answer given is wxID_CANCEL: what the tests find on disk
    // has to come from a Save() inside act, not from the dialog's closing. wxTEST_DIALOG fails the
    // test if no such dialog appears.
    void OpenDialog(std::function<void(NotifyDialog&)> act) {
        wxTEST_DIALOG(ClickMenu(MainFrame::kMenuNotifyChannels), OnNotifyDialog(std::move(act), wxID_CANCEL));
    }
};

TEST_F(NotifyDialogTest, WritesBothFilesAsTypedAndNeverShowsTheSecretAgain) {
    OpenWindow();
    // The texts are copied out inside the callback and checked after it, so no check touches a
    // control of a dialog that has closed.
    std::string fieldAfterSave, stateAfterSave, answer;
    OpenDialog([&](NotifyDialog& dialog) {
        TypeWebhook(dialog, "ops-hook", "http://127.0.0.1:8099/hook", kSecret);
        dialog.Save();
        // The result of Save() is read only after the core has had its turn; the label and the
        // files are not looked at earlier.
        WaitForCore();
        fieldAfterSave = FromWx(dialog.HeaderValue().field->GetValue());
        stateAfterSave = FromWx(dialog.HeaderValue().state->GetLabel());
        answer = FromWx(dialog.AnswerLabel()->GetLabel());
    });
    EXPECT_EQ(answer, "Сохранено.");
    EXPECT_EQ(fieldAfterSave, "");
    EXPECT_EQ(stateAfterSave, "задан");
    const std::string settings = FileText(Settings());
    // A search, not a comparison of the whole file, so other keys may follow; the lines quoted
    // must still stand together in this order.
    EXPECT_NE(settings.find("[ops-hook]\nkind=webhook\nurl=http://127.0.0.1:8099/hook\nheader=X-Token\n"
                            "events=limits\non=begin,end\n"),
              std::string::npos)
        << settings;
    EXPECT_EQ(settings.find(kSecret), std::string::npos);
    // Compared whole: one line, keyed by the channel's name and "header", and nothing else in the
    // file.
    EXPECT_EQ(FileText(Secrets()), std::string("ops-hook.header=") + kSecret + "\n");
    EXPECT_EQ(ModeOf(Secrets()), 0600u);

    // Opened again: the secret's field is empty; renamed with another URL and no secret typed, the
    // channel keeps its secret under its new name.
    std::string fieldOnOpen, stateOnOpen, urlOnOpen;
    OpenDialog([&](NotifyDialog& dialog) {
        fieldOnOpen = FromWx(dialog.HeaderValue().field->GetValue());
        stateOnOpen = FromWx(dialog.HeaderValue().state->GetLabel());
        urlOnOpen = FromWx(dialog.UrlField()->GetValue());
        dialog.NameField()->SetValue("night-hook");
        dialog.UrlField()->SetValue("http://127.0.0.1:8100/other");
        dialog.Save();
        WaitForCore();
    });
    EXPECT_EQ(fieldOnOpen, "");
    EXPECT_EQ(stateOnOpen, "задан");
    EXPECT_EQ(urlOnOpen, "http://127.0.0.1:8099/hook");
    EXPECT_NE(FileText(Settings()).find("[night-hook]\nkind=webhook\nurl=http://127.0.0.1:8100/other\n"), std::string::npos);
    // The whole comparison also proves that the line under the old name, ops-hook.header, is gone.
    EXPECT_EQ(FileText(Secrets()), std::string("night-hook.header=") + kSecret + "\n");
    EXPECT_EQ(ModeOf(Secrets()), 0600u);

    // "очистить" removes it: a header without its value is then refused, and the file keeps it.
    SeenMessageBox seen;
    OpenDialog([&](NotifyDialog& dialog) {
        dialog.HeaderValue().clear->SetValue(true);
        // The message box opens while the dialog is itself being handled, hence a second
        // wxTEST_DIALOG inside the first.
        wxTEST_DIALOG(
            {
                dialog.Save();
                WaitForCore();
            },
            ExpectMessageBox(wxID_OK, seen));
        // With the header's name gone too, the channel no longer needs a value, and this second
        // Save() goes through.
        dialog.HeaderNameField()->SetValue("");
        dialog.Save();
        WaitForCore();
    });
    EXPECT_NE(seen.message.find("не задано значение заголовка"), std::string::npos) << seen.message;
    EXPECT_EQ(seen.message.find(kSecret), std::string::npos);
    EXPECT_EQ(FileText(Secrets()), "");
    EXPECT_EQ(FileText(Settings()).find("header="), std::string::npos);
}

TEST_F(NotifyDialogTest, AChannelWithABadUrlIsRefusedAndNothingIsWritten) {
    OpenWindow();
    // Each URL fails for a different reason: a scheme other than http or https, an IPv6 bracket
    // left open, and no URL at all.
    const struct {
        const char* url;
        const char* told;
    } cases[] = {{"ftp://127.0.0.1/hook", "адрес должен начинаться с http:// или https://"},
                 {"http://[::1/hook", "адрес не разобран"},
                 {"", "не задан url="}};
    for (const auto& test : cases) {
        SeenMessageBox seen;
        OpenDialog([&](NotifyDialog& dialog) {
            TypeWebhook(dialog, "hook", test.url, kSecret);
            wxTEST_DIALOG(
                {
                    dialog.Save();
                    WaitForCore();
                },
                ExpectMessageBox(wxID_OK, seen));
        });
        EXPECT_TRUE(seen.shown) << test.url;
        EXPECT_NE(seen.message.find("Канал «hook»"), std::string::npos) << seen.message;
        EXPECT_NE(seen.message.find(test.told), std::string::npos) << seen.message;
        EXPECT_EQ(seen.message.find(kSecret), std::string::npos);
        // Both files are checked, so a secret written ahead of the refused settings would be
        // caught as well.
        EXPECT_FALSE(std::filesystem::exists(Settings())) << test.url;
        EXPECT_FALSE(std::filesystem::exists(Secrets())) << test.url;
    }
}

TEST_F(NotifyDialogTest, CheckSendsATestMessageAndShowsTheAnswer) {
    // Declared before the server, so the folder is destroyed after it and outlives the process
    // that writes there.
    testing::TempFolder received;
    testing::LoopbackServerProcess sink(testing::SinkCommand("http_sink.py", received.path()));
    ASSERT_TRUE(sink.ready()) << sink.error();
    OpenWindow();
    std::string answer;
    OpenDialog([&](NotifyDialog& dialog) {
        TypeWebhook(dialog, "hook", "http://127.0.0.1:" + std::to_string(sink.port()) + "/hook", kSecret);
        dialog.Save();
        WaitForCore();
        dialog.TestChosen();
        WaitForCore();
        // rfind with position 0 is a prefix test: the loop runs until the label stops beginning
        // with "Проверка". If 20 seconds pass first, the old text is kept in answer and the check
        // below fails and prints it.
        testing::RunMainLoopUntil(
            [&] { return FromWx(dialog.AnswerLabel()->GetLabel()).rfind("Проверка", 0) != 0; }, 20s);
        answer = FromWx(dialog.AnswerLabel()->GetLabel());
    });
    EXPECT_EQ(answer.rfind("Доставлено: HTTP/1", 0), 0u) << answer;
    const std::string posted = FileText(received.path() / "1.json");
    // The backslashes are part of the text sought: the posted JSON lies in 1.json as a string
    // inside another JSON, with its quotes escaped.
    EXPECT_NE(posted.find(R"(\"transition\":\"test\")"), std::string::npos) << posted;
    EXPECT_NE(posted.find(kSecret), std::string::npos) << "the header's value reaches the destination";
}

TEST_F(NotifyDialogTest, TheStatusLineTellsTheErrorOfAChannelWhoseDestinationIsDown) {
    // A port nobody listens on: the server had it and is gone.
    int closedPort = 0;
    {
        testing::TempFolder unused;
        testing::LoopbackServerProcess gone(testing::SinkCommand("http_sink.py", unused.path()));
        ASSERT_TRUE(gone.ready()) << gone.error();
        closedPort = gone.port();
    }
    StartUnits("[unit " + testing::LoopbackAddress(0) + "]\nboard 2 = PSU-48\nparam 2 .3.0 = 480\n");
    WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Клин"});
    std::filesystem::create_directories(station / "data");
    // Written before the window opens, so the channel is there from the start. The stream is a
    // temporary, closed at the end of the statement, so the text is on disk by then. The timeout
    // of one second keeps a failed delivery short.
    std::ofstream(Settings()) << "[hook]\nkind=webhook\nurl=http://127.0.0.1:" << closedPort
                              << "/hook\nevents=limits\ntimeout_s=1\n";
    OpenWindow();
    wxStatusBar* status = frame->GetStatusBar();
    EXPECT_EQ(status->GetFieldsCount(), 3);
    EXPECT_EQ(StatusText(2), "Оповещения: отправок не было");

    // The bound has to be in place before the poll: the channel takes limits events alone, and the
    // poll below is what must raise one.
    OnCore([](NodeList& list) { list.SetBound(1, 2, 0, 0, 40); });
    Click(ButtonLabelled("Получить параметры"));
    EXPECT_TRUE(testing::RunMainLoopUntil([&] { return StatusText(2).find("ошибка") != std::string::npos; }, 20s))
        << StatusText(2);
    // The failed message is not dropped: it still counts as 1 in the queue beside the error.
    EXPECT_EQ(StatusText(2), "Оповещения: очередь 1, ошибка hook");
    // The older fields stay whole beside it.
    wxRect countdown;
    // Field 1 holds the countdown; its width must be at least that of its own text, or the third
    // field has squeezed it.
    ASSERT_TRUE(status->GetFieldRect(1, countdown));
    EXPECT_GE(countdown.width, status->GetTextExtent(status->GetStatusText(1)).x) << StatusText(1);
    const std::string tooltip = frame->NotifyTip();
    // Only the beginning is compared; the cause after "ошибка: " is left open.
    EXPECT_EQ(tooltip.rfind("hook (webhook): в очереди 1, доставок не было, ошибка: ", 0), 0u) << tooltip;
}

}  // namespace
}  // namespace kestal
