// Work that takes time shows on the status line, whichever way it started: the poll button, an added
// unit. No box covers the window meanwhile (before, each ran under the "Подождите" box
// and the window took no command until it had ended).
#include <gtest/gtest.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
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
class WorkStatusTest : public testing::StationWindowTest {
protected:
    void SetUp() override {
        StartUnits("[unit " + LoopbackAddress(0) + "]\nmodel = 7\ndelay_ms = 150\nboard 2 = PSU-48\n"
                   "[unit " + LoopbackAddress(1) + "]\nmodel = 7\ndelay_ms = 150\nboard 5 = ETH-8\n");
        WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Узел А"});
        look_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* box = dynamic_cast<wxGenericProgressDialog*>(window); box && box->IsShown())
                    seen_.insert("box " + FromWx(box->GetTitle()));
            if (frame && !frame->Core().Activity().running.empty()) seen_.insert(StatusText(0));
        });
        look_.Start(10);
    }
    void TearDown() override {
        look_.Stop();
        StationWindowTest::TearDown();
    }

    // The boxes and the status line's texts seen while work ran, since the last call.
    std::set<std::string> Seen() { return std::exchange(seen_, {}); }

    wxTimer look_;
    std::set<std::string> seen_;
};

TEST_F(WorkStatusTest, EveryLongPieceOfWorkShowsOnTheStatusLineAndNoBoxCoversTheWindow) {
    OpenWindow();
    Seen();
    Click(ButtonLabelled("Получить параметры"));
    const std::set<std::string> polling = Seen();
    EXPECT_TRUE(polling.count("Идет опрос...") || polling.count("Идет опрос: 0 из 1") || polling.count("Идет опрос: 1 из 1"))
        << *polling.begin();
    EXPECT_EQ(std::count_if(polling.begin(), polling.end(), [](const std::string& seen) { return seen.rfind("box ", 0) == 0; }), 0);

    wxTEST_DIALOG(Click(ButtonLabelled("Добавить блок")), FillAddDialog(Address(1), "Узел Б"));
    EXPECT_EQ(Seen(), std::set<std::string>{"Выполняется: добавление блока"});

    SeenMessageBox entry, question;
    wxTEST_DIALOG(ClickMenu(MainFrame::kMenuDeleteNode), AnswerTextEntry(wxID_OK, Address(1), entry),
                  ExpectMessageBox(wxID_YES, question));
    EXPECT_EQ(Seen().count("box Подождите"), 0u);  // too quick to be seen on the status line
}

}  // namespace
}  // namespace kestal
