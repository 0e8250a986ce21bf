/*
 * Counts the rows whose key the previous call did not have, so polls must be passed in order.
 */
#include "network/new_trouble_finder.h"

namespace kestal {

NewTrouble NewTroubleFinder::Next(const std::vector<OutOfLimitRow>& rows) {
    NewTrouble news;
    std::set<Key> now;
    for (const OutOfLimitRow& row : rows) {
        Key key{row.unitId, row.kind, row.slot, row.parameter};
        // Checking now as well counts a key repeated within this poll once.
        if (!last_.count(key) && !now.count(key)) {
            if (++news.count == 1) news.first = row;
        }
        now.insert(std::move(key));
    }
    last_ = std::move(now);
    return news;
}

}  // namespace kestal
