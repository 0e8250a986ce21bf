// Adding a unit through "Добавить блок" and deleting one by its address (offered from the tree's
// selection, with or without its port), with every message in its order, against units simulated on
// loopback.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <optional>

#include "gui/gui_test_support.h"
#include "gui/station_window.h"
#include "support/unitsim_process.h"
#include "ui/add_node_dlg.h"
#include "ui/main_frame.h"
#include "ui/tree_group_list.h"
#include "ui/wx_text.h"

namespace kestal::testing {

// Fills AddNodeDlg's address and name fields and ends it with `answer`; records what the dialog shows.
struct SeenAddNode {
    bool shown = false;
    std::string title;
    std::vector<std::string> labels;
    std::vector<std::pair<int, std::string>> buttons;
    int defaultButton = wxID_NONE;  // what Enter presses
    // An entry "Подтвердить" refused: what the fields held afterwards, the dialog still open.
    std::vector<std::string> keptAfterRefusal;
};
class AnswerAddNode : public wxExpectModalBase<AddNodeDlg, AnswerAddNode> {
public:
    AnswerAddNode(int answer, std::string ip, std::string name, SeenAddNode& seen)
        : answer_(answer), ip_(std::move(ip)), name_(std::move(name)), seen_(&seen) {}

protected:
    int OnInvoked(AddNodeDlg* dialog) const override {
        seen_->shown = true;
        seen_->title = FromWx(dialog->GetTitle());
        std::vector<wxTextCtrl*> fields;
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* field = dynamic_cast<wxTextCtrl*>(child)) fields.push_back(field);
            if (auto* label = dynamic_cast<wxStaticText*>(child)) seen_->labels.push_back(FromWx(label->GetLabel()));
            if (auto* button = dynamic_cast<wxButton*>(child))
                seen_->buttons.emplace_back(button->GetId(), FromWx(button->GetLabel()));
        }
        if (fields.size() != 2) {
            ADD_FAILURE() << "the dialog has " << fields.size() << " text fields";
            return wxID_CANCEL;
        }
        if (auto* preferred = dynamic_cast<wxButton*>(dialog->GetDefaultItem())) seen_->defaultButton = preferred->GetId();
        fields[0]->SetValue(ToWx(ip_));
        fields[1]->SetValue(ToWx(name_));
        if (answer_ != wxID_OK || dialog->Confirm()) return answer_;
        seen_->keptAfterRefusal = {FromWx(fields[0]->GetValue()), FromWx(fields[1]->GetValue())};
        return wxID_CANCEL;  // the operator gives up
    }

private:
    int answer_;
    std::string ip_, name_;
    SeenAddNode* seen_;
};

// Ends the delete command's address entry with `answer`, after typing `text` when given; records the
// address the entry offered.
class AnswerAddressEntry : public wxExpectModalBase<wxTextEntryDialog, AnswerAddressEntry> {
public:
    AnswerAddressEntry(int answer, std::optional<std::string> text, std::string& offered)
        : answer_(answer), text_(std::move(text)), offered_(&offered) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override {
        *offered_ = FromWx(dialog->GetValue());
        if (text_) dialog->SetValue(ToWx(*text_));
        return answer_;
    }

private:
    int answer_;
    std::optional<std::string> text_;
    std::string* offered_;
};

}  // namespace kestal::testing

namespace kestal {
namespace {

using testing::AnswerAddNode;
using testing::AnswerAddressEntry;
using testing::AnswerTextEntry;
using testing::ExpectMessageBox;
using testing::LoopbackAddress;
using testing::SeenAddNode;
using testing::SeenMessageBox;

class AddDeleteNodeTest : public testing::StationWindowTest {
protected:
    void SetUp() override {
        StartUnits("[unit " + LoopbackAddress(0) + "]\nmodel = 7\nboard 2 = PSU-48\n"
                   "[unit " + LoopbackAddress(1) + "]\nmodel = 7\nboard 5 = ETH-8\n"
                   "[unit " + LoopbackAddress(2) + "]\nmodel = 9\nboard 3 = E1-4\nboard 6 = ETH-8P\n");
        WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Узел А", "[GroupNode]", "Юг", "2", Address(1),
                       "Узел Б"});
        OpenWindow();
    }

    void ClickAdd() { Click(ButtonLabelled("Добавить блок")); }
    void ClickDelete() { ClickMenu(MainFrame::kMenuDeleteNode); }

    // Selects the tree's first row whose name is `name`, opening the rows above it, as the operator would.
    void SelectRow(const std::string& name) const {
        TreeGroupList* tree = frame->Tree();
        for (const wxDataViewItem& item : AllRows()) {
            if (tree->Text(item, 0) != name) continue;
            std::vector<wxDataViewItem> above;
            for (wxDataViewItem up = tree->GetModel()->GetParent(item); up.IsOk(); up = tree->GetModel()->GetParent(up))
                above.insert(above.begin(), up);
            for (const wxDataViewItem& up : above) tree->Expand(up);
            tree->Select(item);
            ASSERT_TRUE(tree->IsSelected(item)) << name;
            return;
        }
        ADD_FAILURE() << "no row " << name;
    }
    // Every row of the tree, depth first (also those under closed rows).
    std::vector<wxDataViewItem> AllRows() const {
        std::vector<wxDataViewItem> rows;
        auto walk = [&](auto& self, const wxDataViewItem& parent) -> void {
            for (const wxDataViewItem& row : frame->Tree()->Children(parent)) {
                rows.push_back(row);
                self(self, row);
            }
        };
        walk(walk, wxDataViewItem());
        return rows;
    }
    static std::string Question(const std::string& name, const std::string& address) {
        return "Действительно удалить узел «" + name + "» (" + address + ")? Операция необратима!";
    }

    static void ExpectNotice(const SeenMessageBox& seen, const std::string& text) {
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(seen.message, text);
        EXPECT_EQ(seen.caption, "Message");
        EXPECT_EQ(seen.parent, nullptr);
        EXPECT_EQ(seen.style & (wxOK | wxYES_NO | wxCENTRE), wxOK | wxCENTRE);
    }
};

TEST_F(AddDeleteNodeTest, AddRefusesWhatItCannotAddWithOneMessageEach) {
    struct Case {
        std::string ip, name, message;
    };
    const std::string exists = "Узел с таким названием или ip уже существует!";
    const std::string empty = "Одно из полей не заполнено!";
    const std::string format = "IP-адрес указан в неверном формате!";
    const std::vector<Case> cases{
        {"", "", format},                             // an empty address always gets the format message
        {"", "Новый", format},
        {"10.0.0", "Новый", format},
        {"узел.1.2.3", "Новый", format},
        {"10.0.0.9", "", empty},
        {"10.0.0.9", "Узел А", exists},              // a name of another group's unit
        {Address(1), "Новый", exists},                // an address that a unit has
        {Address(0), "", exists},                     // the duplicate check comes before the empty one
    };
    const std::vector<std::string> tree = TreeLines();
    const std::string nodeList = DataFile("data.ini");
    for (const Case& c : cases) {
        SeenAddNode dialog;
        SeenMessageBox seen;
        wxTEST_DIALOG(ClickAdd(), AnswerAddNode(wxID_OK, c.ip, c.name, dialog), ExpectMessageBox(wxID_OK, seen));
        ExpectNotice(seen, c.message);
        // Before, the dialog was gone after the message, and both fields had to be typed again.
        EXPECT_EQ(dialog.keptAfterRefusal, (std::vector<std::string>{c.ip, c.name}));
        EXPECT_EQ(TreeLines(), tree) << c.ip << " / " << c.name;
    }
    EXPECT_EQ(DataFile("data.ini"), nodeList);

    SeenAddNode dialog;
    wxTEST_DIALOG(ClickAdd(), AnswerAddNode(wxID_CANCEL, "10.0.0.9", "Новый", dialog));
    EXPECT_EQ(dialog.title, "Добавить узел");
    EXPECT_EQ(dialog.defaultButton, wxID_OK) << "Enter confirms";
    EXPECT_EQ(dialog.labels, (std::vector<std::string>{"IP: ", "Название: "}));
    // In the order the platform gives dialog buttons.
    std::sort(dialog.buttons.begin(), dialog.buttons.end());
    EXPECT_EQ(dialog.buttons, (std::vector<std::pair<int, std::string>>{{wxID_OK, "Подтвердить"},
                                                                        {wxID_CANCEL, "Отменить"}}));
    EXPECT_EQ(TreeLines(), tree);
}

TEST_F(AddDeleteNodeTest, AddedUnitComesInAGroupOfItsOwnAtTheEndWithItsBoards) {
    SeenAddNode dialog;
    // The address keeps what follows its four numbers (here the port).
    wxTEST_DIALOG(ClickAdd(), AnswerAddNode(wxID_OK, Address(2), "Новый", dialog));
    const std::vector<std::string> lines = TreeLines();
    ASSERT_EQ(lines.size(), 10u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[6], "Пользовательские |  | ");
    EXPECT_EQ(lines[7].substr(0, lines[7].rfind(" | ")), "  Новый | " + Address(2));
    EXPECT_EQ(lines[8], "    3 | E1-4 | ");
    EXPECT_EQ(lines[9], "    6 | ETH-8P | ");
    EXPECT_NE(DataFile("data.ini").find("\r\n3\r\n" + Address(2) + "\r\n\xcd\xee\xe2\xfb\xe9\r\n"), std::string::npos);

    // The new node list works: a poll reads the new unit too.
    Click(ButtonLabelled("Получить параметры"));
    EXPECT_TRUE(std::filesystem::exists(station / "rrd" / "Новый" / "3.rrd"));
}

// Before, the tree came back all closed after every add and delete: the operator had to open again
// what they were looking at.
TEST_F(AddDeleteNodeTest, TheRowsTheOperatorOpenedStayOpenAfterAnAddAndADelete) {
    SelectRow("2");  // opens "Север" and "Узел А"
    const auto openRows = [this] {
        std::vector<std::string> open;
        TreeGroupList* tree = frame->Tree();
        for (const wxDataViewItem& item : AllRows())
            if (tree->IsExpanded(item)) open.push_back(tree->Text(item, 0));
        return open;
    };
    ASSERT_EQ(openRows(), (std::vector<std::string>{"Север", "Узел А"}));

    SeenAddNode dialog;
    wxTEST_DIALOG(ClickAdd(), AnswerAddNode(wxID_OK, Address(2), "Новый", dialog));
    ASSERT_EQ(TreeLines().size(), 10u);
    EXPECT_EQ(openRows(), (std::vector<std::string>{"Север", "Узел А"})) << "after the add";

    SeenMessageBox entry, question;
    wxTEST_DIALOG(ClickDelete(), AnswerTextEntry(wxID_OK, Address(1), entry), ExpectMessageBox(wxID_YES, question));
    EXPECT_EQ(openRows(), (std::vector<std::string>{"Север", "Узел А"})) << "after the delete";
}

TEST_F(AddDeleteNodeTest, DeleteAsksForTheAddressAndConfirmation) {
    const std::vector<std::string> tree = TreeLines();

    SeenMessageBox entry;
    wxTEST_DIALOG(ClickDelete(), AnswerTextEntry(wxID_CANCEL, Address(1), entry));
    EXPECT_EQ(entry.message, "Введите ip-адрес. Узел с данным адресом будет удален!");
    EXPECT_EQ(entry.caption, "Удаление узла");
    EXPECT_EQ(entry.parent, frame.get());
    EXPECT_EQ(TreeLines(), tree);

    // Blanks make it another address.
    SeenMessageBox missing;
    wxTEST_DIALOG(ClickDelete(), AnswerTextEntry(wxID_OK, " " + Address(1), entry), ExpectMessageBox(wxID_OK, missing));
    ExpectNotice(missing, "Узла с таким ip-адресом нет!");

    SeenMessageBox question;
    wxTEST_DIALOG(ClickDelete(), AnswerTextEntry(wxID_OK, Address(1), entry), ExpectMessageBox(wxID_NO, question));
    EXPECT_EQ(question.message, Question("Узел Б", Address(1)));
    EXPECT_EQ(question.caption, "Удаление узла");
    EXPECT_EQ(question.parent, frame.get());
    EXPECT_EQ(question.style & (wxYES_NO | wxICON_QUESTION), wxYES_NO | wxICON_QUESTION);
    EXPECT_EQ(TreeLines(), tree);

    // The only unit of "Юг": the group goes with it.
    wxTEST_DIALOG(ClickDelete(), AnswerTextEntry(wxID_OK, Address(1), entry), ExpectMessageBox(wxID_YES, question));
    const std::vector<std::string> lines = TreeLines();
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "Север |  | ");
    EXPECT_EQ(DataFile("data.ini").find(Address(1)), std::string::npos);
}

// The entry was always empty: the operator typed the address of the unit the tree showed selected.
TEST_F(AddDeleteNodeTest, DeleteOffersTheAddressOfTheSelectedUnitOrBoard) {
    struct Case {
        std::string row, offered;  // row "": nothing selected
    };
    const std::vector<Case> cases{
        {"Узел Б", Address(1)},
        {"2", Address(0)},  // the power board of "Узел А"
        {"Север", ""},
        {"", ""},
    };
    TreeGroupList* tree = frame->Tree();
    for (const Case& c : cases) {
        tree->UnselectAll();
        if (!c.row.empty()) SelectRow(c.row);
        std::string offered = "?";
        wxTEST_DIALOG(ClickDelete(), AnswerAddressEntry(wxID_CANCEL, std::nullopt, offered));
        EXPECT_EQ(offered, c.offered) << c.row;
    }

    // The offered address is taken as it stands, and the question names the unit.
    SelectRow("Узел Б");
    std::string offered;
    SeenMessageBox question;
    wxTEST_DIALOG(ClickDelete(), AnswerAddressEntry(wxID_OK, std::nullopt, offered),
                  ExpectMessageBox(wxID_YES, question));
    EXPECT_EQ(question.message, Question("Узел Б", Address(1)));
    EXPECT_EQ(DataFile("data.ini").find(Address(1)), std::string::npos);
}

// An address typed without its port ("127.0.1.5" for "127.0.1.5:16161") was refused.
TEST_F(AddDeleteNodeTest, AnAddressWithoutItsPortMeansTheOneUnitThatHasIt) {
    // A second unit on the host of "Узел А", on another port (it does not answer).
    CloseWindow();
    WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Узел А", "3", LoopbackAddress(0) + ":1", "Узел В",
                   "[GroupNode]", "Юг", "2", Address(1), "Узел Б"});
    OpenWindow();
    struct Case {
        std::string typed, shown;
    };
    const std::vector<Case> cases{
        {LoopbackAddress(1), Question("Узел Б", Address(1))},
        {LoopbackAddress(0) + ":1", Question("Узел В", LoopbackAddress(0) + ":1")},
        {LoopbackAddress(0), "Узлов с адресом " + LoopbackAddress(0) + " несколько: укажите адрес вместе с портом."},
        {LoopbackAddress(1) + ":", "Узла с таким ip-адресом нет!"},
        // The beginning of a host is no host.
        {LoopbackAddress(1).substr(0, LoopbackAddress(1).size() - 1), "Узла с таким ip-адресом нет!"},
    };
    const std::string nodeList = DataFile("data.ini");
    for (const Case& c : cases) {
        std::string offered;
        SeenMessageBox shown;
        wxTEST_DIALOG(ClickDelete(), AnswerAddressEntry(wxID_OK, c.typed, offered), ExpectMessageBox(wxID_NO, shown));
        EXPECT_EQ(shown.message, c.shown) << c.typed;
    }
    EXPECT_EQ(DataFile("data.ini"), nodeList);
}

}  // namespace
}  // namespace kestal
