#pragma once
// The channels' state as the window shows it (model/notify_settings.h ChannelStatus): each channel of
// the settings, in their order, with what the journal's queue holds of it. Messages of a channel the
// settings no longer have stay in the queue and are left out here (kestal-cli notify status lists them).
#include <vector>

#include "journal/notice_outbox.h"
#include "model/notify_settings.h"

namespace kestal {

std::vector<ChannelStatus> ChannelStatusOf(const std::vector<ChannelSettings>& channels,
                                           const std::vector<ChannelQueueStatus>& queue);

}  // namespace kestal
