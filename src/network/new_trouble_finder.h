#pragma once
// Which rows of a poll's reading grid are news: a reading outside its limits that was not outside
// them at the poll before, or a unit that did not answer and answered at the poll before. The desktop
// notification tells the operator of these only, so that a reading that stays out of its limits all
// day is announced once, and again only after it has come back and gone out once more.
//
// A row is the same row at the next poll when its unit, place and parameter are the same; its value
// may change. Before the first poll nothing was out of limits: every row of the first poll is news.
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "network/out_of_limits.h"

namespace kestal {

struct NewTrouble {
    int count = 0;                    // rows that are news
    std::optional<OutOfLimitRow> first;  // the first of them, in grid order
};

class NewTroubleFinder {
public:
    // The news of this poll's rows against the last poll's; this poll's rows become the last.
    NewTrouble Next(const std::vector<OutOfLimitRow>& rows);

private:
    using Key = std::tuple<int, OutOfLimitRow::Kind, int, std::string>;  // unit, kind, slot, parameter
    std::set<Key> last_;
};

}  // namespace kestal
