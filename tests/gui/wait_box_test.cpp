// Work that takes time runs under the "Подождите" box, whichever way it started: the poll button, the
// poll timer, an added unit and the rebuild after a deleted one (before, only the button's poll showed
// it, and the window went grey without a word otherwise).
#include <gtest/gtest.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <set>
#include <utility>

#include "gui/gui_test_support.h"
#include "gui/station_window.h"
#include "network/poll_countdown.h"
#include "support/unitsim_process.h"
#include "ui/add_node_dlg.h"
#include "ui/main_frame.h"
#include "ui/wx_text.h"

namespace kestal {
namespace {

using namespace std::chrono_literals;
using testing::AnswerTextEntry;
using testing::ExpectMessageBox;
using testing::LoopbackAddress;
using testing::SeenMessageBox;

// Fills the add dialog with an address and a name and confirms it.
class FillAddDialog : public wxExpectModalBase<AddNodeDlg, FillAddDialog> {
public:
    FillAddDialog(std::string ip, std::string name) : ip_(std::move(ip)), name_(std::move(name)) {}

protected:
    int OnInvoked(AddNodeDlg* dialog) const override {
        std::vector<wxTextCtrl*> fields;
        for (wxWindow* child : dialog->GetChildren())
            if (auto* field = dynamic_cast<wxTextCtrl*>(child)) fields.push_back(field);
        if (fields.size() != 2) return wxID_CANCEL;
        fields[0]->SetValue(ToWx(ip_));
        fields[1]->SetValue(ToWx(name_));
        return wxID_OK;
    }

private:
    std::string ip_, name_;
};

// Units that answer late, so that every piece of work lasts a while.
class WaitBoxTest : public testing::StationWindowTest {
protected:
    void SetUp() override {
        StartUnits("[unit " + LoopbackAddress(0) + "]\nmodel = 7\ndelay_ms = 150\nboard 2 = PSU-48\n"
                   "[unit " + LoopbackAddress(1) + "]\nmodel = 7\ndelay_ms = 150\nboard 5 = ETH-8\n");
        WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Узел А"});
        look_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* box = dynamic_cast<wxGenericProgressDialog*>(window); box && box->IsShown())
                    seen_.insert(FromWx(box->GetTitle()) + ": " + FromWx(box->GetMessage()));
        });
        look_.Start(10);
    }
    void TearDown() override {
        look_.Stop();
        StationWindowTest::TearDown();
    }

    // The boxes seen since the last call.
    std::set<std::string> Seen() { return std::exchange(seen_, {}); }

    wxTimer look_;
    std::set<std::string> seen_;
};

TEST_F(WaitBoxTest, EveryLongPieceOfWorkShowsItsWaitBox) {
    OpenWindow();
    Seen();
    Click(ButtonLabelled("Получить параметры"));
    EXPECT_EQ(Seen(), std::set<std::string>{"Подождите: Идет опрос..."});

    wxTEST_DIALOG(Click(ButtonLabelled("Добавить блок")), FillAddDialog(Address(1), "Узел Б"));
    EXPECT_EQ(Seen(), std::set<std::string>{"Подождите: Идет добавление блока..."});

    SeenMessageBox entry, question;
    wxTEST_DIALOG(ClickMenu(MainFrame::kMenuDeleteNode), AnswerTextEntry(wxID_OK, Address(1), entry),
                  ExpectMessageBox(wxID_YES, question));
    EXPECT_EQ(Seen(), std::set<std::string>{"Подождите: Идет обновление списка блоков..."});
}

TEST_F(WaitBoxTest, APollOfTheTimerShowsTheWaitBoxOfThePollButton) {
    testing::WriteFileBytes(TimerFilePath(station.path()), "1\n0:01");
    OpenWindow();
    ASSERT_TRUE(testing::RunMainLoopUntil([&] { return StatusText(0).rfind("Последний опрос: ", 0) == 0; }, 20s));
    EXPECT_EQ(Seen().count("Подождите: Идет опрос..."), 1u);
}

}  // namespace
}  // namespace kestal
