#include "network/history_reader.h"

#include <utility>

namespace kestal {

HistoryReader::HistoryReader(std::filesystem::path stationFolder, Prompter& prompter)
    : stationFolder_(std::move(stationFolder)), relay_(prompter) {}

HistoryReader::~HistoryReader() = default;

NodeList& HistoryReader::List(const std::shared_ptr<const StationView>& view) {
    if (!list_ || openedAt_.lock() != view) {
        list_.reset();
        relay_.muted = true;
        list_ = std::make_unique<NodeList>(stationFolder_, relay_, NodeList::Access::ReadOnly);
        relay_.muted = false;
        openedAt_ = view;
    }
    return *list_;
}

}  // namespace kestal
