#include <gtest/gtest.h>

#include "catalogue/board_placement.h"
#include "core/store/store_fixture.h"
#include "store/db_store.h"

namespace kestal::testing {
namespace {

namespace fs = std::filesystem;
using board_placement::RecordedBoard;

TEST(BoardPlacement, FormerBoardsAreAMultisetDifference) {
    struct Case { std::vector<RecordedBoard> recorded, current, former; };
    const Case cases[] = {
        {{{5, 2}, {3, 7}}, {{3, 7}}, {{5, 2}}},
        {{{3, 7}, {3, 7}}, {{3, 7}}, {{3, 7}}},
        {{{3, 7}}, {{3, 2}}, {{3, 7}}},  // same slot, another type
        {{}, {{3, 7}}, {}},
        {{{9, 1}, {4, 1}}, {}, {{4, 1}, {9, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(board_placement::FormerBoards(c.recorded, c.current), c.former);
}

TEST_F(StoreTest, FormerBoardWithADatabaseStaysInTheRecordAndTheFile) {
    // An earlier start knew slots 3 and 5.
    { DbStore store({{{3, alpha()}, {5, beta()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter); }
    EXPECT_EQ(ReadFileBytes(Rrd("one/boards.txt")), "3\n7\n5\n2\n");

    DbStore store({{{3, alpha()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter);
    const UnitDb& record = *store.Find(1);
    EXPECT_EQ(record.FormerBoards(), (BoardList{{5, beta()}}));
    ASSERT_NE(record.FindBoard({3}), nullptr);
    EXPECT_EQ(record.FindBoard({3})->type, alpha());

    // The former board is named by its slot and type, never as the slot's current board.
    ASSERT_NE(record.FindBoard({5, 2}), nullptr);
    EXPECT_EQ(record.FindBoard({5, 2})->path, Rrd("one/5.rrd"));
    EXPECT_EQ(record.LimitsOf({5, 2}), Limits(5, LimitPair{0, 0}));
    EXPECT_EQ(record.FindBoard({5}), nullptr);
    EXPECT_TRUE(record.LimitsOf(5).empty());

    // A poll writes the current board only, even when the readings name the former board's slot.
    const std::string former = ReadFileBytes(Rrd("one/5.rrd"));
    store.Find(1)->Update({{3, {1, 2, 3}}, {5, {1, 2, 3, 4, 5}}}, Future());
    EXPECT_EQ(ReadFileBytes(Rrd("one/5.rrd")), former);
    EXPECT_EQ(ReadFileBytes(Rrd("one/boards.txt")), "3\n7\n5\n2\n");
}

TEST_F(StoreTest, FormerBoardsWithoutDatabaseOrKnownTypeAreDropped) {
    { DbStore store({{{3, alpha()}, {5, beta()}, {6, alpha()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter); }
    fs::remove(Rrd("one/5.rrd"));
    // Slot 6 had a type that the catalogue no longer lists.
    WriteFileBytes(Rrd("one/boards.txt"), "3\n7\n5\n2\n6\n42\n");

    DbStore store({{{3, alpha()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter);
    EXPECT_TRUE(store.Find(1)->FormerBoards().empty());
    store.Find(1)->Update({{3, {1, 2, 3}}}, Future());
    EXPECT_EQ(ReadFileBytes(Rrd("one/boards.txt")), "3\n7\n");
    EXPECT_TRUE(fs::exists(Rrd("one/6.rrd")));  // databases are never deleted
}

TEST_F(StoreTest, BoardOfAnotherTypeInAFormerBoardsSlotKeepsItsLimitsOverRestarts) {
    // Before, the former board's limits were written over the slot's limit file after the current
    // board's, and the current board found them (another type) at the next start and lost its own.
    { DbStore store({{{5, beta()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter); }
    {
        DbStore store({{{5, alpha()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter);
        ASSERT_EQ(store.Find(1)->FormerBoards(), (BoardList{{5, beta()}}));
        ASSERT_TRUE(store.Find(1)->SetBound(5, 1, -5, 5));  // the current board of the slot
    }
    EXPECT_EQ(ReadFileBytes(Rrd("one/5.txt")), "7\n0\n0\n-5\n5\n0\n0\n");
    DbStore store({{{5, alpha()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter);
    const UnitDb& record = *store.Find(1);
    EXPECT_EQ(record.LimitsOf(5), (Limits{{0, 0}, {-5, 5}, {0, 0}}));
    EXPECT_EQ(record.LimitsOf({5, 2}), Limits(5, LimitPair{0, 0}));
}

TEST_F(StoreTest, BoardInAnOccupiedSlotIsReportedOnce) {
    { DbStore store({{{3, alpha()}, {5, beta()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter); }
    DbStore store({{{3, alpha()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter);

    // Slot 5 holds a former board; slot 9 is free.
    store.Find(1)->CheckPlacement({{5, alpha()}, {9, alpha()}});
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].text, "Плата на месте 5 была переставлена!");
    EXPECT_EQ(prompter.records[0].caption, "Message");
    EXPECT_EQ(store.Find(1)->FormerBoards(), (BoardList{{5, beta()}}));
}

TEST_F(StoreTest, DamagedBoardRecordIsReadAsFarAsSoundAndKeptAside) {
    { DbStore store({{{3, alpha()}, {5, beta()}, {6, beta()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter); }
    WriteFileBytes(Rrd("one/boards.txt"), "5\n2\nsix\n2\n");

    DbStore store({{{3, alpha()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter);
    EXPECT_EQ(store.Find(1)->FormerBoards(), (BoardList{{5, beta()}}));
    EXPECT_EQ(ReadFileBytes(Rrd("one/boards.txt.damaged")), "5\n2\nsix\n2\n");
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_NE(prompter.records[0].text.find("строка 3"), std::string::npos) << prompter.records[0].text;
    EXPECT_EQ(Warnings(), 1u) << LogText();
}

// Before, a slot that no unit has or a type index that the catalogue does not list was dropped without
// a word, and the next save wrote the file over without it; a slot such as -3 even became a board.
TEST_F(StoreTest, ImpossibleBoardsInTheRecordAreDamageReportedWithTheirLineAndKeptAside) {
    struct Case {
        const char* unit;
        const char* bytes;
        const char* line;  // as the message names it, with what is wrong there
        BoardList recorded;  // what the station knows of the unit before asking it
        BoardList former;
    };
    const Case cases[] = {
        {"slot", "5\n7\n2\n2\n99\n2\n", "строка 5 называет место 99", {{5, alpha()}}, {{2, beta()}}},
        {"type", "5\n7\n2\n2\n3\n-3\n", "строка 6 называет тип платы -3", {{5, alpha()}}, {{2, beta()}}},
        {"first", "-3\n7\n5\n7\n", "строка 1 называет место -3", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const fs::path record = Rrd(std::string(c.unit) + "/boards.txt");
        WriteFileBytes(record, c.bytes);
        WriteFileBytes(Rrd(std::string(c.unit) + "/2.rrd"), "");
        prompter.records.clear();
        EXPECT_EQ(RecordedBoards(tmp.path() / "rrd", c.unit, catalogue.types), c.recorded);
        {
            DbStore store({{{5, alpha()}}}, tmp.path(), {c.unit}, {1}, catalogue.types, prompter);
            EXPECT_EQ(store.Find(1)->FormerBoards(), c.former);
        }
        EXPECT_EQ(ReadFileBytes(Rrd(std::string(c.unit) + "/boards.txt.damaged")), c.bytes);
        EXPECT_EQ(ReadFileBytes(record), c.former.empty() ? "5\n7\n" : "5\n7\n2\n2\n");
        ASSERT_EQ(prompter.records.size(), 1u);
        const std::string& text = prompter.records[0].text;
        EXPECT_NE(text.find(record.string() + " повреждён: " + c.line), std::string::npos) << text;
        EXPECT_NE(text.find("boards.txt.damaged"), std::string::npos) << text;
    }
}

TEST(BoardPlacement, TheCurrentBoardsOfARecordAreItsLeadingRunInAscendingSlot) {
    struct Case { std::vector<RecordedBoard> recorded, current; };
    const Case cases[] = {
        {{}, {}},
        {{{1, 1}, {3, 2}, {2, 5}}, {{1, 1}, {3, 2}}},  // a former board in a lower slot ends them
        {{{1, 1}, {2, 4}, {3, 2}, {2, 5}}, {{1, 1}, {2, 4}, {3, 2}}},  // another type in slot 2 before
        {{{1, 1}, {2, 5}, {3, 2}}, {{1, 1}, {2, 5}, {3, 2}}},  // a pulled last board is kept until asked
        {{{2, 5}, {2, 7}, {5, 1}}, {{2, 5}, {5, 1}}},  // former boards only: the first of each slot
    };
    for (const Case& c : cases) EXPECT_EQ(board_placement::CurrentBoardsOf(c.recorded), c.current);
}

TEST(BoardPlacement, RecordFileFormat) {
    TempFolder tmp;
    EXPECT_EQ(board_placement::FormatRecord({{3, 7}, {-1, 12}}), "3\n7\n-1\n12\n");
    WriteFileBytes(tmp / "boards.txt", "3\r\n7\r\n 12\n-4\n\n");
    board_placement::RecordFile file = board_placement::ReadRecordFile(tmp / "boards.txt");
    EXPECT_EQ(file.boards, (std::vector<RecordedBoard>{{3, 7}, {12, -4}}));
    EXPECT_EQ(file.badLine, 0);
    WriteFileBytes(tmp / "odd.txt", "3\n7\n5\n");
    EXPECT_EQ(board_placement::ReadRecordFile(tmp / "odd.txt").badLine, 3);
    WriteFileBytes(tmp / "cut.txt", "3\n7\n5\n1");  // the type of slot 5 may be cut from 12
    EXPECT_EQ(board_placement::ReadRecordFile(tmp / "cut.txt").badLine, 4);
    WriteFileBytes(tmp / "blank.txt", "3\n7\n\n \n");  // blank lines at the end carry nothing
    EXPECT_EQ(board_placement::ReadRecordFile(tmp / "blank.txt").badLine, 0);
    EXPECT_TRUE(board_placement::ReadRecordFile(tmp / "missing.txt").boards.empty());
}

}  // namespace
}  // namespace kestal::testing
