#include <gtest/gtest.h>
#include <wx/frame.h>

#include "gui/gui_test_support.h"
#include "ui/responsive_run.h"
#include "ui/wx_prompter.h"

#include <stdexcept>
#include <thread>

namespace kestal {
namespace {

using testing::ExpectMessageBox;
using testing::SeenMessageBox;

class WxPrompterTest : public ::testing::Test {
protected:
    void TearDown() override { asker->Destroy(); }
    void SetUp() override {
        asker->Show();
        wxYield();
    }
    wxFrame* asker = new wxFrame(nullptr, wxID_ANY, "asker");
    const std::thread::id mainThread = std::this_thread::get_id();
    WxPrompter prompter{asker};
};

TEST_F(WxPrompterTest, ANoticeIsACentredOkBoxWithoutParent) {
    SeenMessageBox seen;
    wxTEST_DIALOG(prompter.Show("Не найден файл boards.json", kCaptionMessage),
                  ExpectMessageBox(wxID_OK, seen));
    EXPECT_EQ(seen.message, "Не найден файл boards.json");
    EXPECT_EQ(seen.caption, "Message");
    EXPECT_EQ(seen.style & (wxOK | wxCENTRE | wxYES_NO), wxOK | wxCENTRE);
    EXPECT_EQ(seen.parent, nullptr);
}

TEST_F(WxPrompterTest, AQuestionIsAYesNoBoxParentedToTheAskingWindow) {
    for (const int answer : {wxID_YES, wxID_NO}) {
        SeenMessageBox seen;
        bool yes = false;
        wxTEST_DIALOG(yes = prompter.Ask("Удалить?", kCaptionWarning), ExpectMessageBox(answer, seen));
        EXPECT_EQ(yes, answer == wxID_YES);
        EXPECT_EQ(seen.caption, "Внимание");
        EXPECT_EQ(seen.style & (wxYES_NO | wxICON_QUESTION), wxYES_NO | wxICON_QUESTION);
        EXPECT_EQ(seen.parent, asker);
    }
}

TEST_F(WxPrompterTest, WorkOnAWorkerAsksThroughTheGuiThreadWhileTheWindowsAreDisabled) {
    SeenMessageBox question, notice;
    bool yes = false, askerEnabled = true, workerThread = false;
    wxTEST_DIALOG(RunResponsively([&] {
                      workerThread = std::this_thread::get_id() != mainThread;
                      askerEnabled = asker->IsThisEnabled();
                      yes = prompter.Ask("Удалить?", kCaptionWarning);
                      prompter.Show("Плата заменена", kCaptionMessage);
                  }),
                  ExpectMessageBox(wxID_YES, question), ExpectMessageBox(wxID_OK, notice));
    EXPECT_TRUE(workerThread);
    EXPECT_FALSE(askerEnabled);
    EXPECT_TRUE(yes);
    EXPECT_EQ(question.parent, asker);
    EXPECT_EQ(notice.message, "Плата заменена");
    EXPECT_TRUE(asker->IsThisEnabled());
    EXPECT_FALSE(WorkRunning());
}

TEST(ResponsiveRun, AFailureOfTheWorkComesBackToTheCaller) {
    EXPECT_THROW(RunResponsively([] { throw std::runtime_error("no memory"); }), std::runtime_error);
    EXPECT_FALSE(WorkRunning());
}

}  // namespace
}  // namespace kestal
