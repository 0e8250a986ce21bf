// The commands of the menus "Файл" and "Настройки" that act on the station's files: the database
// folder, the limit reset and the map import, with their choosers, their refusals and their messages,
// against units simulated on loopback.
#include <gtest/gtest.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include <cstdlib>

#include "gui/gui_test_support.h"
#include "gui/station_window.h"
#include "support/unitsim_process.h"
#include "ui/database_folder_command.h"
#include "ui/limit_reset_command.h"
#include "ui/main_frame.h"
#include "ui/map_import_command.h"
#include "ui/tree_group_list.h"
#include "ui/wx_text.h"

namespace kestal::testing {

// What a folder or file chooser showed.
struct SeenChooser {
    // Stays false until a chooser has really been invoked, which tells an empty text apart from a
    // chooser that never came. A folder chooser leaves `wildcard` empty.
    bool shown = false;
    std::string message, name, wildcard;
    wxWindow* parent = nullptr;
};

// Ends the toolkit's folder chooser with `answer`.
class AnswerDirDialog : public wxExpectModalBase<wxDirDialog, AnswerDirDialog> {
public:
    // Keeps a pointer to `seen`, so that object must outlive the expectation; the tests declare it
    // before wxTEST_DIALOG.
    AnswerDirDialog(int answer, SeenChooser& seen) : answer_(answer), seen_(&seen) {}

protected:
    // Called in place of showing the dialog. The method is const, so what it saw goes out through
    // the pointer, and the value returned becomes the result of ShowModal.
    int OnInvoked(wxDirDialog* dialog) const override {
        seen_->shown = true;
        seen_->message = FromWx(dialog->GetMessage());
        seen_->name = FromWx(dialog->GetName());
        seen_->parent = dialog->GetParent();
        return answer_;
    }

private:
    int answer_;
    SeenChooser* seen_;
};

// Ends the toolkit's file chooser with `answer`.
class AnswerFileDialog : public wxExpectModalBase<wxFileDialog, AnswerFileDialog> {
public:
    AnswerFileDialog(int answer, SeenChooser& seen) : answer_(answer), seen_(&seen) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override {
        seen_->shown = true;
        seen_->message = FromWx(dialog->GetMessage());
        seen_->name = FromWx(dialog->GetName());
        // The file filter, which the folder chooser has no counterpart for.
        seen_->wildcard = FromWx(dialog->GetWildcard());
        seen_->parent = dialog->GetParent();
        return answer_;
    }

private:
    int answer_;
    SeenChooser* seen_;
};

// A file that not even root can delete or move while the object lives (the file system's immutable
// flag); ok() is false where the file system has no such flag.
class ImmutableFile {
public:
    explicit ImmutableFile(std::filesystem::path path) : path_(std::move(path)) {
        // system() gives 0 when the shell ran chattr and it succeeded; anything else leaves ok_
        // false, and the tests then skip themselves. The quotes keep a path with a space, as in
        // "Узел Б", in one argument.
        ok_ = std::system(("chattr +i '" + path_.string() + "' 2>/dev/null").c_str()) == 0;
    }
    ~ImmutableFile() {
        // The flag has to go before the temporary folder can be deleted. The object is local to a
        // test, so this runs before the fixture's folder is cleaned up, also when the test fails.
        if (ok_) std::system(("chattr -i '" + path_.string() + "'").c_str());
    }
    bool ok() const { return ok_; }

private:
    std::filesystem::path path_;
    bool ok_ = false;
};

}  // namespace kestal::testing

namespace kestal {
namespace {

namespace fs = std::filesystem;
using testing::AnswerDirDialog;
using testing::AnswerFileDialog;
using testing::ExpectMessageBox;
using testing::ImmutableFile;
using testing::LoopbackAddress;
using testing::SeenChooser;
using testing::SeenMessageBox;

// Two units: "Узел А" with a power board in slot 2, "Узел Б" with a switch in slot 5.
class MenuCommandsTest : public testing::StationWindowTest {
protected:
    void SetUp() override {
        // The units are started and the node list is written before the window opens on them. The
        // third simulated unit is not in the list.
        StartUnits("[unit " + LoopbackAddress(0) + "]\nmodel = 7\nboard 2 = PSU-48\n"
                   "[unit " + LoopbackAddress(1) + "]\nmodel = 7\nboard 5 = ETH-8\n"
                   "[unit " + LoopbackAddress(2) + "]\nmodel = 9\nboard 3 = E1-4\n");
        WriteNodeList({"[GroupNode]", "Север", "1", Address(0), "Узел А", "[GroupNode]", "Юг", "2", Address(1),
                       "Узел Б"});
        OpenWindow();
    }

    // Holds a folder for each unit, with files named after the slot: "Узел А/2.rrd" is the
    // database of the board in slot 2, and "2.txt" holds its limits.
    fs::path Rrd() const { return station / "rrd"; }

    static void ExpectBox(const SeenMessageBox& seen, const std::string& text, const std::string& caption) {
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(seen.message, text);
        EXPECT_EQ(seen.caption, caption);
    }
};

// Database folder ----------------------------------------------------------------------------------

TEST_F(MenuCommandsTest, DatabaseFolderChooserCancelledChangesNothing) {
    SeenChooser chooser;
    wxTEST_DIALOG(ClickMenu(MainFrame::kMenuDatabaseFolder), AnswerDirDialog(wxID_CANCEL, chooser));
    EXPECT_EQ(chooser.message, "Выберите папку сохранения БД");
    EXPECT_EQ(chooser.name, "wxDirCtrl");
    EXPECT_EQ(chooser.parent, frame.get());
    EXPECT_EQ(List().RrdFolder(), Rrd());
    // A move writes the chosen folder to config.ini, so its absence shows that no choice was
    // saved.
    EXPECT_FALSE(fs::exists(station / "data" / "config.ini"));
}

TEST_F(MenuCommandsTest, TheCurrentDatabaseFolderIsRefusedWithItsMessage) {
    // Both choices mean the same place, because the databases lie in "rrd" below the chosen
    // folder: the station folder leads to its "rrd", and that folder itself is recognised as well.
    for (const fs::path& folder : {station.path(), Rrd()}) {
        SeenMessageBox seen;
        // The inner parentheses make the two calls a single macro argument. WaitForCore belongs
        // inside, so that the expectation is still in force if the box comes only after the core
        // has finished.
        wxTEST_DIALOG((MoveDatabasesTo(frame->Core(), folder.string()), WaitForCore()), ExpectMessageBox(wxID_OK, seen));
        ExpectBox(seen, "Выбрана текущая папка!", "Внимание");
        // Before, the warning came with the information icon, and its button said "OK" in English.
        EXPECT_EQ(seen.style & wxICON_MASK, wxICON_WARNING);
        EXPECT_EQ(seen.buttons, (std::vector<std::string>{"ОК"}));
    }
    EXPECT_TRUE(fs::exists(Rrd() / "Узел А" / "2.rrd"));
    EXPECT_FALSE(fs::exists(station / "data" / "config.ini"));
}

TEST_F(MenuCommandsTest, DatabasesMoveWithoutAWordAndThePollWritesThere) {
    testing::TempFolder target;
    MoveDatabasesTo(frame->Core(), target.path().string());  // any box would fail the test
    WaitForCore();
    EXPECT_TRUE(fs::exists(target / "rrd" / "Узел А" / "2.rrd"));
    EXPECT_FALSE(fs::exists(Rrd() / "Узел А" / "2.rrd"));
    // The list works with the "rrd" below the target, while config.ini stores the target itself,
    // without "rrd".
    EXPECT_EQ(List().RrdFolder(), target / "rrd");
    EXPECT_EQ(DataFile("config.ini"), target.path().string());

    Click(ButtonLabelled("Получить параметры"));
    EXPECT_FALSE(fs::exists(Rrd() / "Узел А" / "2.rrd"));
    EXPECT_FALSE(List().LastReadings(1, 2).empty());
}

TEST_F(MenuCommandsTest, AMovePartlyDoneNamesTheFolderThatKeepsTheRest) {
    testing::TempFolder target;
    // The one database of the second unit is held fast, so the move succeeds for "Узел А" and
    // fails for "Узел Б".
    const fs::path held = Rrd() / "Узел Б" / "5.rrd";
    ImmutableFile immutable(held);
    if (!immutable.ok()) GTEST_SKIP() << "the file system cannot make a file immutable";
    SeenMessageBox seen;
    wxTEST_DIALOG((MoveDatabasesTo(frame->Core(), target.path().string()), WaitForCore()), ExpectMessageBox(wxID_OK, seen));
    EXPECT_EQ(seen.caption, "Внимание");
    // Looks for the unit's folder and leaves the rest of the wording open.
    EXPECT_NE(seen.message.find((Rrd() / "Узел Б").string()), std::string::npos) << seen.message;
    // Nothing is lost: the file stays where it was, the rest is in the new folder.
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(target / "rrd" / "Узел А" / "2.rrd"));
    // The new folder is saved although one file stayed behind.
    EXPECT_EQ(DataFile("config.ini"), target.path().string());
}

// Limit reset ---------------------------------------------------------------------------------------

TEST_F(MenuCommandsTest, ResetAskedAndAnsweredNoKeepsTheLimits) {
    // Unit 1, slot 2, parameter 0 gets the limits 2 to 9, which GetBounds(1, 2)[0] returns below
    // as the pair {2, 9}.
    OnCore([&](NodeList& list) { list.SetBound(1, 2, 0, 2, 9); });
    SeenMessageBox question;
    wxTEST_DIALOG(ClickMenu(MainFrame::kMenuResetSettings), ExpectMessageBox(wxID_NO, question));
    ExpectBox(question, "Вы действительно хотите сбросить настройки? Будут сброшены все настройки границ.", "Внимание");
    EXPECT_EQ(question.parent, frame.get());
    EXPECT_EQ(question.style & (wxYES_NO | wxICON_QUESTION), wxYES_NO | wxICON_QUESTION);
    EXPECT_TRUE(fs::exists(Rrd() / "Узел А" / "2.txt"));
    EXPECT_EQ(List().GetBounds(1, 2)[0], (LimitPair{2, 9}));
}

TEST_F(MenuCommandsTest, ResetDeletesTheLimitFilesAndSaysSo) {
    // Read before SetBound changes them, so that the last comparison has the untouched limits to
    // go by.
    const Limits defaults = List().GetBounds(1, 2);
    OnCore([&](NodeList& list) { list.SetBound(1, 2, 0, 2, 9); });
    SeenMessageBox question, done;
    // The expectations are met in the order given: first the question, then the report. A box
    // beyond these two would fail the test.
    wxTEST_DIALOG(ClickMenu(MainFrame::kMenuResetSettings), ExpectMessageBox(wxID_YES, question),
                  ExpectMessageBox(wxID_OK, done));
    ExpectBox(done, "Настройки успешно сброшены", "Message");
    EXPECT_EQ(done.parent, nullptr);
    EXPECT_FALSE(fs::exists(Rrd() / "Узел А" / "2.txt"));
    EXPECT_EQ(List().GetBounds(1, 2), defaults);
    // The reset removes limits, not collected readings: the database beside the deleted text file
    // remains.
    EXPECT_TRUE(fs::exists(Rrd() / "Узел А" / "2.rrd"));
}

TEST_F(MenuCommandsTest, ResetWithoutTheDatabaseFolderSaysNothingMore) {
    fs::rename(Rrd(), station / "elsewhere");
    SeenMessageBox question;
    // Just one box is expected, so a report after the question, whether of success or failure,
    // would fail the test.
    wxTEST_DIALOG(ClickMenu(MainFrame::kMenuResetSettings), ExpectMessageBox(wxID_YES, question));
    EXPECT_TRUE(question.shown);
    // The reset must not create the folder anew either.
    EXPECT_FALSE(fs::exists(Rrd()));
}

TEST_F(MenuCommandsTest, ResetNamesTheFileItCouldNotDelete) {
    OnCore([&](NodeList& list) { list.SetBound(1, 2, 0, 2, 9); });
    const fs::path held = Rrd() / "Узел А" / "2.txt";
    // Made immutable after SetBound, which could not have written the file otherwise.
    ImmutableFile immutable(held);
    if (!immutable.ok()) GTEST_SKIP() << "the file system cannot make a file immutable";
    SeenMessageBox question, done;
    wxTEST_DIALOG(ClickMenu(MainFrame::kMenuResetSettings), ExpectMessageBox(wxID_YES, question),
                  ExpectMessageBox(wxID_OK, done));
    EXPECT_EQ(done.caption, "Внимание");
    EXPECT_NE(done.message.find(held.string()), std::string::npos) << done.message;
    // The report of a failure must not contain the word for success.
    EXPECT_EQ(done.message.find("успешно"), std::string::npos) << done.message;
}

// Map import ----------------------------------------------------------------------------------------

class MapImportCommandTest : public MenuCommandsTest {
protected:
    // A map in UTF-8 with the groups "Восток" and "Запад", one unit each. A map gives addresses
    // without ports, so its units are silent here.
    void WriteMap(const fs::path& file) const {
        // The groups come first, and the units below refer to them by name through Parent.
        std::string text = "[Common]\r\nencode=utf8\r\n[AreaNodes]\r\nName[0]=Area\r\n[GroupNodes]\r\n"
                           "Name[0]=Восток\r\nName[1]=Запад\r\n[DevNodes]\r\n";
        const std::pair<int, const char*> units[] = {{5, "Восток"}, {6, "Запад"}};
        // Both units use the index 0 in their keys, so they are told apart by their order and not
        // by number. The first pass writes "Блок 5" with the parent "Восток", the second "Блок 6"
        // with "Запад".
        for (const auto& [index, group] : units) {
            text += "IP[0]=" + LoopbackAddress(index) + "\r\nName[0]=Блок " + std::to_string(index) +
                    "\r\nMask[0]=255.255.255.0\r\nPort[0]=161\r\nKind[0]=1\r\nComment[0]=x\r\nParent[0]=" +
                    group + "\r\n";
        }
        testing::WriteFileBytes(file, text);
    }

    // Imports the map as the menu command does with a file chosen; true when the map was taken.
    bool Import(const fs::path& map) {
        bool imported = false;
        // The callback writes to a local variable, so the wait below must come before the return:
        // it lets the result arrive while the variable still exists.
        frame->ImportMap(map.string(), [&](bool done) { imported = done; });
        WaitForCore();
        return imported;
    }
};

TEST_F(MapImportCommandTest, ChooserAsksForAnIniFileAndCancelChangesNothing) {
    // The tree is noted before the chooser opens, to be compared once it was cancelled.
    const std::vector<std::string> tree = TreeLines();
    SeenChooser chooser;
    wxTEST_DIALOG(ClickMenu(MainFrame::kMenuImportMap), AnswerFileDialog(wxID_CANCEL, chooser));
    EXPECT_EQ(chooser.message, "Выберите файл конфигурации");
    EXPECT_EQ(chooser.wildcard, "INI файлы (*.ini)|*.ini");
    EXPECT_EQ(chooser.name, "filedlg");
    EXPECT_EQ(chooser.parent, frame.get());
    EXPECT_EQ(TreeLines(), tree);
}

TEST_F(MapImportCommandTest, ImportedGroupsFillTheTreeAndThePolledBoardsStartAnew) {
    // Put there before the import, so that its absence afterwards is the work of the import.
    testing::WriteFileBytes(station / "data" / "checked.ini", "[Node]\r\n1\r\n0\r\n");
    const fs::path map = station / "карта.ini";
    WriteMap(map);
    EXPECT_TRUE(Import(map));
    // A group's line has empty columns, and its units are indented by two spaces. They show "N/A"
    // because the simulator was given the addresses 0 to 2, and nothing answers at 5 and 6.
    EXPECT_EQ(TreeLines(), (std::vector<std::string>{"Восток |  | ", "  Блок 5 | " + LoopbackAddress(5) + " | N/A",
                                                     "Запад |  | ", "  Блок 6 | " + LoopbackAddress(6) + " | N/A"}));
    // The old list's polled boards went with it: the new list polls every board it finds.
    EXPECT_FALSE(fs::exists(station / "data" / "checked.ini"));
    EXPECT_NE(DataFile("data.ini").find(LoopbackAddress(6)), std::string::npos);
}

TEST_F(MapImportCommandTest, ABadMapNamesItsLineAndKeepsTheNetwork) {
    const std::vector<std::string> tree = TreeLines();
    const std::string nodeList = DataFile("data.ini");
    const fs::path map = station / "bad.ini";
    testing::WriteFileBytes(map, "[Common]\r\n[AreaNodes]\r\n[GroupNodes]\r\nName[0]=G\r\n[DevNodes]\r\nIP[0]=10.0.0.1\r\n"
                                 "Name[0]=A\r\n");
    SeenMessageBox seen;
    // Starts as true, so a false below can come only from Import.
    bool imported = true;
    wxTEST_DIALOG(imported = Import(map), ExpectMessageBox(wxID_OK, seen));
    EXPECT_FALSE(imported);
    EXPECT_NE(seen.message.find("строки 6"), std::string::npos) << seen.message;
    EXPECT_EQ(TreeLines(), tree);
    // The stored node list must be the same text as before, not merely lead to the same tree.
    EXPECT_EQ(DataFile("data.ini"), nodeList);
}

}  // namespace
}  // namespace kestal
