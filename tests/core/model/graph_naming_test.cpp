// What a graph shows, in words: its title and the file name offered for it, made safe from the names
// of units an operator types. Times are local, in the zone the tests pin (Europe/Moscow).
#include <gtest/gtest.h>

#include "model/graph_naming.h"

namespace kestal {
namespace {

constexpr int64_t kStart = 1797310800;  // 15.12.2026 08:00 in Moscow
constexpr int64_t kEnd = 1797397200;    // 16.12.2026 08:00

GraphSubject PowerBoard(const std::string& unit) {
    GraphSubject subject;
    subject.unitId = 4;
    subject.unitName = unit;
    subject.board = BoardKey{3};
    subject.boardName = "Блок питания";
    subject.paramNames = {"U_in", "Temp"};
    subject.paramLabels = {"Входное напряжение, В", "Температура, °C"};
    return subject;
}

TEST(GraphNaming, TheTitleNamesUnitSlotBoardParametersAndPeriod) {
    EXPECT_EQ(GraphTitle(PowerBoard("Москва-1"), {0}, kStart, kEnd),
              "Москва-1, слот 3 (Блок питания): Входное напряжение, В; 15.12.2026 08:00 — 16.12.2026 08:00");
    EXPECT_EQ(GraphTitle(PowerBoard("Москва-1"), {1, 0}, kStart, kEnd),
              "Москва-1, слот 3 (Блок питания): Входное напряжение, В; Температура, °C; "
              "15.12.2026 08:00 — 16.12.2026 08:00");
}

// The station's own poll figures have no slot: the title and the file name name none.
TEST(GraphNaming, ASubjectWithoutASlotNamesNone) {
    GraphSubject station = PowerBoard("Станция");
    station.board = BoardKey{0};
    station.boardName = "Статистика опроса";
    EXPECT_EQ(GraphTitle(station, {0}, kStart, kEnd),
              "Станция (Статистика опроса): Входное напряжение, В; 15.12.2026 08:00 — 16.12.2026 08:00");
    EXPECT_EQ(GraphFileName(station, 1, kStart), "Станция_Temp_2026-12-15_08-00");
}

TEST(GraphNaming, TheFileNameIsSafeWhateverTheUnitIsCalled) {
    struct Case { std::string unit; std::string name; };
    const Case cases[] = {
        {"Москва-1", "Москва-1_слот3_Temp_2026-12-15_08-00"},
        {"Узел 1/2", "Узел 1_2_слот3_Temp_2026-12-15_08-00"},
        {"..", "_._слот3_Temp_2026-12-15_08-00"},
        {"-rf *", "_rf __слот3_Temp_2026-12-15_08-00"},
        {"a:b\\c<d>e|f?g\"h", "a_b_c_d_e_f_g_h_слот3_Temp_2026-12-15_08-00"},
        {"строка\nперевод\t", "строка_перевод__слот3_Temp_2026-12-15_08-00"},
        {"", "__слот3_Temp_2026-12-15_08-00"},
    };
    for (const Case& c : cases) EXPECT_EQ(GraphFileName(PowerBoard(c.unit), 1, kStart), c.name) << c.unit;
}

TEST(GraphNaming, ALongNameIsCutBetweenCharacters) {
    const std::string longName(100, 'x');
    EXPECT_EQ(SafeFileNamePart(longName), std::string(80, 'x'));
    // 41 two-byte letters: 82 bytes, cut to 40 letters rather than inside the 41st.
    std::string cyrillic;
    for (int i = 0; i < 41; ++i) cyrillic += "ж";
    const std::string cut = SafeFileNamePart(cyrillic);
    EXPECT_EQ(cut.size(), 80u);
    EXPECT_EQ(cut, cyrillic.substr(0, 80));
    EXPECT_EQ(SafeFileNamePart("x" + cyrillic).size(), 79u);
}

}  // namespace
}  // namespace kestal
