#pragma once
// The main window's status field for the notification channels, from their state (ChannelStatus):
// what waits in the queue, the first channel whose messages wait after a failed try with its error,
// else the last delivery; nothing when no channel is set. The tooltip lists every channel.
#include <ctime>
#include <string>
#include <vector>

#include "model/notify_settings.h"

namespace kestal {

// "Оповещения: очередь 3, ошибка hook: HTTP 500", "Оповещения: доставлено 23:04" (a day other than
// `now`'s adds its date), "Оповещения: отправок не было"; "" without channels.
std::string NotifyStatusText(const std::vector<ChannelStatus>& channels, std::time_t now);
// One line per channel: "hook (webhook): в очереди 3, доставлено 23:04, ошибка: HTTP 500".
std::string NotifyStatusTooltip(const std::vector<ChannelStatus>& channels, std::time_t now);

}  // namespace kestal
