#include "network/board_realignment.h"

#include <gtest/gtest.h>

#include <string>

namespace kestal {
namespace {

// A board list of these slots (types do not matter to the positions).
BoardList Slots(std::initializer_list<int> slots) {
    BoardList boards;
    for (int slot : slots) boards.push_back(UnitBoard{slot, nullptr});
    return boards;
}

struct RealignmentCase {
    std::string name;
    BoardList now;          // the list after the fetch
    BoardList added;        // the boards the fetch added
    std::vector<int> polled;                 // polled positions before
    std::vector<int> polledAfter;            // and after
    std::vector<std::string> comments;       // one per old position (and surplus)
    std::vector<std::string> commentsAfter;
};

class BoardRealignmentTable : public ::testing::TestWithParam<RealignmentCase> {};

TEST_P(BoardRealignmentTable, KeptItemsFollowTheirBoards) {
    const RealignmentCase& c = GetParam();
    const BoardRealignment realignment(c.now, c.added);
    EXPECT_EQ(realignment.OldCount(), c.now.size() - c.added.size());
    EXPECT_EQ(realignment.Polled(c.polled), c.polledAfter);
    EXPECT_EQ(realignment.Spread(c.comments), c.commentsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardRealignmentTable,
    ::testing::Values(
        // Slots 2 and 7 known; 4 appears between them: 7 moves from position 1 to 2.
        RealignmentCase{"BoardBetweenShiftsTheOnesAbove", Slots({2, 4, 7}), Slots({4}), {1}, {1, 2},
                        {"power", "switch"}, {"power", "", "switch"}},
        // A board above all others shifts nothing.
        RealignmentCase{"BoardOnTopShiftsNothing", Slots({2, 7, 9}), Slots({9}), {0, 1}, {0, 1, 2},
                        {"a", "b"}, {"a", "b", ""}},
        // Two boards below: every old board moves up by two.
        RealignmentCase{"TwoBoardsBelow", Slots({1, 2, 5, 6}), Slots({1, 2}), {0}, {0, 1, 2},
                        {"x", "y"}, {"", "", "x", "y"}},
        // A unit that had no board known: everything is new and polled.
        RealignmentCase{"AllNew", Slots({3, 5}), Slots({3, 5}), {}, {0, 1}, {}, {"", ""}},
        // Positions past the old list move by the number added; negative ones stay; each is kept once.
        RealignmentCase{"OddPositionsKept", Slots({1, 4}), Slots({1}), {-1, 0, 0, 3}, {-1, 0, 1, 4},
                        {"a"}, {"", "a"}},
        // Surplus items (kept for boards not known yet) are appended after the new list.
        RealignmentCase{"SurplusCommentsAppended", Slots({1, 4}), Slots({1}), {}, {0}, {"a", "later1", "later2"},
                        {"", "a", "later1", "later2"}}),
    [](const ::testing::TestParamInfo<RealignmentCase>& info) { return info.param.name; });

TEST(BoardRealignment, NewPositionOfEveryOldBoard) {
    const BoardRealignment realignment(Slots({1, 3, 5, 8}), Slots({3, 8}));
    ASSERT_EQ(realignment.OldCount(), 2u);
    EXPECT_EQ(realignment.NewPosition(0), 0u);
    EXPECT_EQ(realignment.NewPosition(1), 2u);
}

}  // namespace
}  // namespace kestal
