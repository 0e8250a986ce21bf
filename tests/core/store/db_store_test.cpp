#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "core/store/store_fixture.h"
#include "store/db_store.h"
#include "support/small_file_system.h"

namespace kestal::testing {
namespace {

namespace fs = std::filesystem;

// Pins the layout of new databases; existing files keep the one they were made with. A step is 600
// seconds and the heartbeat is two steps, so a data source turns unknown only after more than 1200
// seconds without an update.
TEST_F(StoreTest, CreatesEachBoardDatabaseWithTheFixedDefinition) {
    DbStore store({{{3, alpha()}, {5, beta()}}}, tmp.path(), {"unit"}, {4}, catalogue.types, prompter);
    ASSERT_NE(store.Find(4), nullptr);
    ASSERT_NE(store.Find(4)->FindBoard({3}), nullptr);
    EXPECT_EQ(store.Find(4)->FindBoard({3})->path, Rrd("unit/3.rrd"));

    auto info = RrdInfo(Rrd("unit/3.rrd"));
    EXPECT_EQ(info["step"], "600");
    const auto& params = catalogue.alpha().params;
    for (size_t i = 0; i < params.size(); ++i) {
        const std::string ds = "ds[" + params[i].name + "].";
        EXPECT_EQ(info[ds + "index"], std::to_string(i));
        EXPECT_EQ(info[ds + "type"], "GAUGE");
        EXPECT_EQ(info[ds + "minimal_heartbeat"], "1200");
        EXPECT_EQ(info[ds + "min"], "NaN");
        EXPECT_EQ(info[ds + "max"], "NaN");
    }
    struct Archive { const char* cf; const char* steps; const char* rows; };
    // Steps times rows gives the span at 600 seconds a step: 1 x 6 is one hour, 6 x 168 is seven
    // days of hourly averages, 24 x 365 is about 61 days of four-hour averages, and 1008 x 162 is
    // 1134 days of weekly ones.
    const Archive archives[] = {{"MAX", "1", "6"}, {"AVERAGE", "6", "168"}, {"AVERAGE", "24", "365"},
                                {"AVERAGE", "1008", "162"}};
    for (size_t i = 0; i < 4; ++i) {
        const std::string rra = "rra[" + std::to_string(i) + "].";
        EXPECT_EQ(info[rra + "cf"], archives[i].cf) << i;
        EXPECT_EQ(info[rra + "pdp_per_row"], archives[i].steps) << i;
        EXPECT_EQ(info[rra + "rows"], archives[i].rows) << i;
        // The factor is the share of a row's steps that may be unknown. At 0.999 a weekly row of
        // 1008 steps is still known with 1006 of them unknown, so two readings a week are enough.
        EXPECT_EQ(info[rra + "xff"], "9.9900000000e-01") << i;
    }
    // No fifth archive may exist. count leaves the map alone, where operator[] would add an empty
    // entry.
    EXPECT_EQ(info.count("rra[4].cf"), 0u);
    EXPECT_EQ(RrdInfo(Rrd("unit/5.rrd"))["ds[cnt].type"], "DDERIVE");
}

// Units registered together get copies of one database per type: each is the database a creation of
// its own would have made (same definition, same bytes but for nothing), an existing one stays, and an
// update right away is accepted.
TEST_F(StoreTest, UnitsAddedTogetherGetTheDatabasesACreationWouldMakeAndKeepExistingOnes) {
    DbStore alone({{{3, alpha()}, {5, beta()}}}, tmp.path(), {"alone"}, {1}, catalogue.types, prompter);
    ASSERT_NE(alone.Find(1), nullptr);
    WriteFileBytes(Rrd("kept/3.rrd"), "not a database, but the operator's");
    DbStore store(std::vector<BoardList>{}, tmp.path(), {}, {}, catalogue.types, prompter);
    store.AddUnits({{{{3, alpha()}, {5, beta()}}, 2, "together"}, {{{3, alpha()}}, 3, "kept"}}, 4);
    EXPECT_EQ(store.TakeWriteFailures().count, 0);
    for (const char* slot : {"3.rrd", "5.rrd"}) {
        std::map<std::string, std::string> made = RrdInfo(Rrd(std::string("together/") + slot));
        std::map<std::string, std::string> created = RrdInfo(Rrd(std::string("alone/") + slot));
        // Drops the entries that differ between two files made separately; whatever is left must
        // match exactly.
        for (auto* info : {&made, &created}) {
            info->erase("filename");
            info->erase("last_update");  // the start: ten seconds before each was made
            for (auto it = info->begin(); it != info->end();)  // RRDtool begins each archive at a random row
                it = it->first.ends_with(".cur_row") ? info->erase(it) : std::next(it);
        }
        EXPECT_EQ(made, created) << slot;
    }
    EXPECT_EQ(ReadFileBytes(Rrd("kept/3.rrd")), "not a database, but the operator's");
    EXPECT_TRUE(fs::exists(Rrd("together/boards.txt")));
    EXPECT_TRUE(fs::exists(Rrd("together/5.txt")));
    // No template or temporary file is left in the folders.
    for (const auto& entry : fs::recursive_directory_iterator(tmp.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".kestal-", 0), std::string::npos) << entry.path();
    // RRDtool takes an update only when it is later than the last one. The start lies before the
    // present second, so a reading taken right after registration is not refused.
    const std::time_t now = std::time(nullptr);
    store.Update(*store.Find(2), {{3, {20.5, 1, 2}}}, now);
    EXPECT_EQ(store.TakeWriteFailures().count, 0) << LogText();
    EXPECT_EQ(RrdLastUpdate(Rrd("together/3.rrd")).time, now);
}

// A new station's first poll on a full disk: each database that finds no room says so, and so do the
// station's own figures. Before, RRDtool made no database for lack of room without a word: the boards'
// databases had "no template of its type", and the figures' database was missing at its update.
TEST_F(StoreTest, DatabasesThatFindNoRoomNameTheLackOfRoom) {
    SmallFileSystem disk;
    if (!disk.mounted()) GTEST_SKIP() << "no right to mount a file system here";
    DbStore store(std::vector<BoardList>{}, disk.path(), {}, {}, catalogue.types, prompter);
    store.KeepStationDb("");
    ASSERT_TRUE(disk.Fill());
    const std::string noRoom = std::strerror(ENOSPC);
    store.AddUnits({{{{3, alpha()}, {5, beta()}}, 1, "u"}}, 4);
    const WriteFailures failures = store.TakeWriteFailures();
    EXPECT_GE(failures.count, 2);
    EXPECT_EQ(failures.first.rfind((disk.path() / "rrd" / "u").string(), 0), 0u) << failures.first;
    EXPECT_NE(failures.first.find(noRoom), std::string::npos) << failures.first;
    EXPECT_NE(store.Station()->Record(PollStatistics{}, std::time(nullptr)).find(noRoom), std::string::npos);

    disk.Free();
    store.AddUnits({{{{3, alpha()}, {5, beta()}}, 1, "u"}}, 4);
    EXPECT_EQ(store.TakeWriteFailures().count, 0) << LogText();
    EXPECT_TRUE(fs::exists(disk.path() / "rrd" / "u" / "5.rrd"));
}

// Readings come per slot and are matched to parameters by position. A short or empty list still
// produces an update, with U, RRDtool's unknown, in the places left over.
TEST_F(StoreTest, UpdateWritesOneValuePerParameterOfEveryPolledBoard) {
    DbStore store({{{3, alpha()}, {5, beta()}, {6, alpha()}}}, tmp.path(), {"unit"}, {1}, catalogue.types, prompter);
    const std::time_t t = Future();
    // Slot 5: "sq" readings above 127 become -1 ("Sq" is another name), DDERIVE readings are truncated.
    store.Find(1)->Update({{3, {25.3, -1}}, {5, {200, 200, 12.9, -3.7, 200}}, {6, {}}}, t);

    // Two readings for three parameters: rx becomes U, while the -1 for volt is stored as an
    // ordinary number.
    LastUpdate three = RrdLastUpdate(Rrd("unit/3.rrd"));
    EXPECT_EQ(three.time, t);
    EXPECT_EQ(three.values, (std::map<std::string, std::string>{
                                {"temp", "25.300000"}, {"volt", "-1.000000"}, {"rx", "U"}}));
    // Truncation goes towards zero, so -3.7 becomes -3 and not -4. The same reading of 200 turns
    // into -1 for sq1 but stays 200 for Sq1 and s.
    EXPECT_EQ(RrdLastUpdate(Rrd("unit/5.rrd")).values,
              (std::map<std::string, std::string>{{"sq1", "-1.000000"}, {"Sq1", "200.000000"},
                                                  {"cnt", "12"}, {"cnt2", "-3"}, {"s", "200.000000"}}));
    // An empty list still moves the last update time to t; only the values are unknown.
    LastUpdate six = RrdLastUpdate(Rrd("unit/6.rrd"));
    EXPECT_EQ(six.time, t);
    EXPECT_EQ(six.values, (std::map<std::string, std::string>{
                              {"temp", "U"}, {"volt", "U"}, {"rx", "U"}}));
    EXPECT_EQ(Warnings(), 0u) << LogText();
}

// RRDtool wants at least one second between updates of a database. Its refusal ends up as a single
// logged warning, and the caller carries on.
TEST_F(StoreTest, UpdateInTheSameSecondIsRefusedAndLoggedAndTheNextWorks) {
    DbStore store({{{3, alpha()}}}, tmp.path(), {"unit"}, {1}, catalogue.types, prompter);
    const std::time_t t = Future();
    store.Find(1)->Update({{3, {1, 2, 3}}}, t);
    store.Find(1)->Update({{3, {4, 5, 6}}}, t);
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_NE(LogText().find("minimum one second step"), std::string::npos) << LogText();

    // The error was cleared: the next update is accepted and logs nothing.
    store.Find(1)->Update({{3, {7, 8, 9}}}, t + 1);
    // Still the one warning from the refused update, as the count runs over the whole test.
    EXPECT_EQ(Warnings(), 1u) << LogText();
    LastUpdate last = RrdLastUpdate(Rrd("unit/3.rrd"));
    EXPECT_EQ(last.time, t + 1);
    EXPECT_EQ(last.values["temp"], "7.000000");
}

TEST_F(StoreTest, ExistingDatabaseIsNeverCreatedAgain) {
    const std::time_t t = Future();
    {
        // Kept in a block of its own, so the first store has gone before the file's bytes are
        // taken for comparison.
        DbStore store({{{3, alpha()}}}, tmp.path(), {"unit"}, {1}, catalogue.types, prompter);
        store.Find(1)->Update({{3, {1, 2, 3}}}, t);
    }
    const std::string before = ReadFileBytes(Rrd("unit/3.rrd"));

    // The type has gained a parameter since: the file keeps its three data sources, and an update with
    // four values is refused by RRDtool and logged.
    catalogue.types[0].params.push_back(Param("extra", "GAUGE"));
    DbStore store({{{3, alpha()}}}, tmp.path(), {"unit"}, {1}, catalogue.types, prompter);
    EXPECT_EQ(ReadFileBytes(Rrd("unit/3.rrd")), before);
    EXPECT_EQ(Warnings(), 0u) << LogText();
    store.Find(1)->Update({{3, {1, 2, 3, 4}}}, t + 600);
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_EQ(RrdInfo(Rrd("unit/3.rrd")).count("ds[extra].index"), 0u);
    // The time is still t, so nothing of the refused update was stored.
    EXPECT_EQ(RrdLastUpdate(Rrd("unit/3.rrd")).time, t);
}

// A board has two forms of its path: path, the plain one for opening the file, and graphPath,
// escaped for use inside a DEF. They are not interchangeable once a folder or unit name holds a
// colon.
TEST_F(StoreTest, FolderWithColonsAndCyrillicLettersWorksAlsoInGraphDefinitions) {
    const fs::path working = tmp / "базы:данных";
    DbStore store({{{3, alpha()}}}, working, {"Узел:1"}, {1}, catalogue.types, prompter);
    ASSERT_NE(store.Find(1)->FindBoard({3}), nullptr);
    const BoardDb& board = *store.Find(1)->FindBoard({3});
    EXPECT_EQ(board.path, working / "rrd" / "Узел:1" / "3.rrd");
    const std::time_t t = Future();
    store.Find(1)->Update({{3, {25.3, 1, 2}}}, t);
    EXPECT_EQ(RrdLastUpdate(board.path).values["temp"], "25.300000");
    EXPECT_EQ(Warnings(), 0u) << LogText();

    // RRDtool's definitions split on ':'; the escaped path must name the file.
    int status = -1;
    std::string out = RunRrdtool({"xport", "--start", std::to_string(t - 3600), "--end",
                                  std::to_string(t), "DEF:v=" + board.graphPath + ":temp:MAX",
                                  "XPORT:v"},
                                 &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("<xport>"), std::string::npos) << out;
}

// A unit's folder is an escaped form of its name: a slash becomes 2F and a backslash 5C, each
// after a backslash, so no name can add a path level. The names "." and ".." get a backslash in
// front, and the empty name becomes a lone backslash. Spaces, colons and Cyrillic letters stay as
// they are.
TEST_F(StoreTest, UnitNameCannotLeadOutsideTheRrdFolder) {
    struct Case { const char* name; const char* folder; };
    // Before, "." and "" shared the folder " ", and "a/b" and "a b" the folder "a b".
    const Case cases[] = {{"../up", "..\\2Fup"}, {"a/b\\c", "a\\2Fb\\5Cc"}, {"..", "\\.."}, {".", "\\."},
                          {"", "\\"},             {" ", " "},                   {"a b", "a b"},     {"Узел 5", "Узел 5"},
                          {"x:y", "x:y"},          {"...", "..."}};
    std::set<std::string> folders;
    for (const Case& c : cases) {
        EXPECT_EQ(UnitFolderName(c.name), c.folder) << c.name;
        // insert returns false for a folder seen before, so two names sharing one fail here.
        // Escaping the backslash itself matters for this: otherwise a name containing the escape
        // text would meet the name containing a slash.
        EXPECT_TRUE(folders.insert(c.folder).second) << c.name;
    }
    // The explicit length carries the zero byte into the string; without it the text would end
    // after "a".
    EXPECT_EQ(UnitFolderName(std::string("a\0b", 3)), "a\\00b");

    DbStore store({{{3, alpha()}}, {{4, alpha()}}}, tmp.path(), {"../up", ".."}, {1, 2}, catalogue.types, prompter);
    EXPECT_TRUE(fs::exists(Rrd("..\\2Fup/3.rrd")));
    EXPECT_TRUE(fs::exists(Rrd("\\../4.rrd")));
    // Unescaped, rrd/../up and rrd/../4.rrd would have led to these two places beside the rrd
    // folder.
    EXPECT_FALSE(fs::exists(tmp / "up"));
    EXPECT_FALSE(fs::exists(tmp / "4.rrd"));
}

// A folder's name holds 255 bytes at most. Before, a longer name (128 Cyrillic letters are 256 bytes)
// was its folder as it stood, and nothing of the unit could ever be stored ("File name too long").
TEST_F(StoreTest, UnitNameTooLongForAFolderGetsAShorterFolderOfItsOwn) {
    const auto times = [](int n, const std::string& part) {
        std::string text;
        for (int i = 0; i < n; ++i) text += part;
        return text;
    };
    struct Case { std::string name, folder; };
    const Case cases[] = {
        {times(255, "a"), times(255, "a")},
        {times(256, "a"), times(237, "a") + "\\~FD2916200943D825"},
        {times(127, "я") + "a", times(127, "я") + "a"},  // 255 bytes
        {times(128, "я"), times(118, "я") + "\\~204DCD2F01A2A325"},  // cut between two letters
        // An escape is never cut.
        {times(236, "a") + "/" + times(20, "b"), times(236, "a") + "\\~58E8780755D01D12"},
        {times(235, "a") + "/" + times(20, "b"), times(235, "a") + "\\~DED4807A49ACB0AF"},
        {times(234, "a") + "/" + times(20, "b"), times(234, "a") + "\\2F\\~7251B606C84291C8"},
    };
    // The hash is pinned: a folder name that changed would lose the unit's databases at the next start.
    for (const Case& c : cases) EXPECT_EQ(UnitFolderName(c.name), c.folder) << c.name;
    EXPECT_NE(UnitFolderName(times(300, "a")), UnitFolderName(times(299, "a") + "b"));

    const std::string name = times(150, "Я");
    const std::time_t t = Future();
    {
        DbStore store({{{3, alpha()}}}, tmp.path(), {name}, {1}, catalogue.types, prompter);
        ASSERT_TRUE(store.Find(1)->SetBound(3, 1, -5, 5));
        store.Find(1)->Update({{3, {1, 2, 3}}}, t);
        EXPECT_EQ(store.Find(1)->Folder(), Rrd(UnitFolderName(name)));
    }
    EXPECT_EQ(RrdLastUpdate(Rrd(UnitFolderName(name) + "/3.rrd")).values["temp"], "1.000000");
    DbStore store({{{3, alpha()}}}, tmp.path(), {name}, {1}, catalogue.types, prompter);
    EXPECT_EQ(store.Find(1)->LimitsOf(3), (Limits{{0, 0}, {-5, 5}, {0, 0}}));
    EXPECT_EQ(Warnings(), 0u) << LogText();
    EXPECT_TRUE(prompter.records.empty());
}

// A move takes the unit folders with their databases, limit files and board lists. Files lying
// directly in rrd, here a picture and a type's limits, stay behind.
TEST_F(StoreTest, SetFolderMovesEveryUnitFolderAndLeavesTheStoreFiles) {
    const fs::path newWorking = tmp / "moved";
    const std::time_t t = Future();
    {
        DbStore store({{{3, alpha()}}, {{5, beta()}}}, tmp.path(), {"one", "two"}, {1, 2}, catalogue.types, prompter);
        store.Find(1)->Update({{3, {1, 2, 3}}}, t);
        store.SetTypeLimit(7, 0, 1, 2);  // writes rrd/7.txt
        WriteFileBytes(Rrd("1.png"), "picture");
        // A file already in the target's place is kept aside, not overwritten.
        WriteFileBytes(newWorking / "rrd/two/5.rrd", "older database");

        EXPECT_TRUE(store.SetFolder(newWorking));
        EXPECT_EQ(store.RrdFolder(), newWorking / "rrd");
        // The records follow the move, so the update below lands in the new file without the store
        // being built again.
        EXPECT_EQ(store.Find(1)->Folder(), newWorking / "rrd/one");
        EXPECT_EQ(store.Find(1)->FindBoard({3})->path, newWorking / "rrd/one/3.rrd");
        store.Find(1)->Update({{3, {4, 5, 6}}}, t + 600);
    }
    for (const char* file : {"one/3.rrd", "one/3.txt", "one/boards.txt", "two/5.rrd", "two/5.txt",
                             "two/boards.txt"})
        EXPECT_TRUE(fs::exists(newWorking / "rrd" / file)) << file;
    EXPECT_EQ(ReadFileBytes(newWorking / "rrd/two/5.rrd.old"), "older database");
    EXPECT_EQ(RrdLastUpdate(newWorking / "rrd/one/3.rrd").values["temp"], "4.000000");
    EXPECT_FALSE(fs::exists(Rrd("one")));
    EXPECT_FALSE(fs::exists(Rrd("two")));
    EXPECT_EQ(ReadFileBytes(Rrd("1.png")), "picture");
    EXPECT_TRUE(fs::exists(Rrd("7.txt")));
    EXPECT_TRUE(prompter.records.empty());
    EXPECT_EQ(Warnings(), 1u) << LogText();  // the kept-aside file
}

TEST_F(StoreTest, SetFolderToTheCurrentFolderMovesNothing) {
    DbStore store({{{3, alpha()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter);
    // The same folder under another spelling. It must count as the current one, or the store would
    // try to move its files onto themselves.
    EXPECT_TRUE(store.SetFolder(tmp.path() / "."));
    EXPECT_EQ(store.RrdFolder(), tmp / "rrd");
    EXPECT_TRUE(fs::exists(Rrd("one/3.rrd")));
    EXPECT_EQ(store.Find(1)->FindBoard({3})->path, Rrd("one/3.rrd"));
}

TEST_F(StoreTest, AddUnitKeepsLimitsChangedSinceTheLastPoll) {
    DbStore store({{{3, alpha()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter);
    // Slot 3, parameter 1. These bounds must survive the second registration of the same unit
    // below.
    ASSERT_TRUE(store.Find(1)->SetBound(3, 1, -5, 5));

    // The unit's boards changed: it is registered again with an extra board.
    store.AddUnit({{3, alpha()}, {4, beta()}}, 1, "one");
    // Looked up again after AddUnit, so it is the record now registered under number 1.
    const UnitDb& record = *store.Find(1);
    EXPECT_EQ(record.LimitsOf(3), (Limits{{0, 0}, {-5, 5}, {0, 0}}));
    EXPECT_EQ(record.LimitsOf(4), Limits(5, LimitPair{0, 0}));
    EXPECT_TRUE(fs::exists(Rrd("one/4.rrd")));
    // Two lines a board, slot and then type number: slot 3 has type 7, slot 4 has type 2.
    EXPECT_EQ(ReadFileBytes(Rrd("one/boards.txt")), "3\n7\n4\n2\n");
}

TEST_F(StoreTest, RemoveUnitWritesItsFilesAndDeletesNothing) {
    DbStore store({{{3, alpha()}}}, tmp.path(), {"one"}, {1}, catalogue.types, prompter);
    ASSERT_TRUE(store.Find(1)->SetBound(3, 0, 1, 2));
    // Gone behind the record's back: the record writes them again when it goes.
    fs::remove(Rrd("one/3.txt"));
    fs::remove(Rrd("one/boards.txt"));
    store.RemoveUnit(1);
    EXPECT_EQ(store.Find(1), nullptr);
    EXPECT_TRUE(fs::exists(Rrd("one/3.rrd")));
    // The type number comes first, then a lower and an upper bound for each parameter: 1 and 2 for
    // the first, zeros for the other two.
    EXPECT_EQ(ReadFileBytes(Rrd("one/3.txt")), "7\n1\n2\n0\n0\n0\n0\n");
    EXPECT_EQ(ReadFileBytes(Rrd("one/boards.txt")), "3\n7\n");
}

}  // namespace
}  // namespace kestal::testing
