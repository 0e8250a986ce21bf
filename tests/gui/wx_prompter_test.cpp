/*
 * Checks the boxes WxPrompter puts before the operator: their text, style, parent and answer. The
 * fixture shows a real frame for the questions to belong to, and ExpectMessageBox answers each box
 * in the operator's place while SeenMessageBox keeps what it showed. The first two tests call the
 * prompter on the main thread; the last calls it from a second thread while the main thread is
 * held back.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "gui/gui_test_support.h"
#include "ui/wx_prompter.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kestal {
namespace {

using testing::ExpectMessageBox;
using testing::SeenMessageBox;

class WxPrompterTest : public ::testing::Test {
protected:
    // Destroy() and not delete: wxWidgets frees a top-level window later, once its pending events
    // are handled.
    void TearDown() override { asker->Destroy(); }
    void SetUp() override {
        asker->Show();
        wxYield();
    }
    // Declared before the prompter, whose initialiser takes this pointer; members are initialised
    // in the order of declaration.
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
    // wxYES_NO is in the mask but not in the expected value, so a notice that also offered Yes and
    // No would fail here.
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

// The core's thread tells the operator without waiting for the box; a question waits for the answer.
TEST_F(WxPrompterTest, TheCoresThreadGoesOnPastANoticeAndWaitsForAnAnswer) {
    SeenMessageBox question, notice;
    bool yes = false, otherThread = false;
    // Atomic because the main thread reads them while the core thread still runs; the plain flags
    // that thread writes are read after join().
    std::atomic<bool> noticeReturned{false}, done{false};
    bool noticeReturnedUnshown = false;
    wxTEST_DIALOG(
        {
            std::thread core([&] {
                otherThread = std::this_thread::get_id() != mainThread;
                prompter.Show("Плата заменена", kCaptionMessage);
                noticeReturned = true;
                yes = prompter.Ask("Удалить?", kCaptionWarning);
                done = true;
            });
            // The window's thread runs no event meanwhile: a notice that waited for its box would never
            // return.
            for (int i = 0; i < 500 && !noticeReturned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            noticeReturnedUnshown = noticeReturned && !notice.shown;
            testing::RunMainLoopUntil([&] { return done.load(); }, std::chrono::seconds(10));
            core.join();
        },
        ExpectMessageBox(wxID_OK, notice), ExpectMessageBox(wxID_YES, question));
    EXPECT_TRUE(otherThread);
    EXPECT_TRUE(noticeReturnedUnshown);
    EXPECT_TRUE(yes);
    EXPECT_EQ(question.parent, asker);
    EXPECT_EQ(notice.message, "Плата заменена");
}

}  // namespace
}  // namespace kestal
