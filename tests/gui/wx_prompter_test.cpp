#include <gtest/gtest.h>
#include <wx/frame.h>

#include "gui/gui_test_support.h"
#include "ui/wx_prompter.h"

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

}  // namespace
}  // namespace kestal
