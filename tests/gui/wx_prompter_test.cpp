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
    void TearDown() override { asker->Destroy(); }
    void SetUp() override {
        asker->Show();
        wxYield();
    }
    wxFrame* asker = new wxFrame(nullptr, wxID_ANY, "asker");
    const std::thread::id mainThread = std::this_thread::get_id();
    WxPrompter prompter;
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

// The core's thread tells the operator without waiting for the box.
TEST_F(WxPrompterTest, TheCoresThreadGoesOnPastANotice) {
    SeenMessageBox notice;
    bool otherThread = false;
    std::atomic<bool> noticeReturned{false};
    bool noticeReturnedUnshown = false;
    wxTEST_DIALOG(
        {
            std::thread core([&] {
                otherThread = std::this_thread::get_id() != mainThread;
                prompter.Show("Плата заменена", kCaptionMessage);
                noticeReturned = true;
            });
            // The window's thread runs no event meanwhile: a notice that waited for its box would never
            // return.
            for (int i = 0; i < 500 && !noticeReturned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            noticeReturnedUnshown = noticeReturned && !notice.shown;
            testing::RunMainLoopUntil([&] { return notice.shown; }, std::chrono::seconds(10));
            core.join();
        },
        ExpectMessageBox(wxID_OK, notice));
    EXPECT_TRUE(otherThread);
    EXPECT_TRUE(noticeReturnedUnshown);
    EXPECT_EQ(notice.message, "Плата заменена");
}

}  // namespace
}  // namespace kestal
