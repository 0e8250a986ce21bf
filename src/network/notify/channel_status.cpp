/*
 * Joins the settings' channels with the queue's state by name. A channel the queue holds nothing
 * of is still listed, with its name and kind and ChannelStatus's defaults for the rest.
 */
#include "network/notify/channel_status.h"

namespace kestal {

std::vector<ChannelStatus> ChannelStatusOf(const std::vector<ChannelSettings>& channels,
                                           const std::vector<ChannelQueueStatus>& queue) {
    std::vector<ChannelStatus> status;
    for (const ChannelSettings& channel : channels) {
        ChannelStatus shown;
        shown.name = channel.name;
        shown.kind = channel.kind;
        for (const ChannelQueueStatus& held : queue) {
            // Matching goes by the name alone, so the settings' and the queue's spelling must be
            // equal.
            if (held.channel != channel.name) continue;
            shown.waiting = held.waiting;
            shown.lastSent = held.lastSent;
            shown.lastError = held.lastError;
            shown.lastTried = held.lastTried;
        }
        status.push_back(std::move(shown));
    }
    return status;
}

}  // namespace kestal
