/*
 * Counts the rows whose unit, place and parameter were absent from the previous call, keeping the
 * first such row; repeats within one call count once.
 */
#include "network/trouble_watch.h"

namespace kestal {

NewTrouble TroubleWatch::Next(const std::vector<LogRecord>& rows) {
    NewTrouble news;
    std::set<Key> now;
    for (const LogRecord& row : rows) {
        Key key{row.unit, row.place, row.parameter};
        if (!last_.count(key) && !now.count(key)) {
            if (++news.count == 1) news.first = row;
        }
        now.insert(std::move(key));
    }
    // Replaced, not merged: trouble that is gone for one call counts as new when it returns.
    last_ = std::move(now);
    return news;
}

}  // namespace kestal
