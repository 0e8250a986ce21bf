/*
 * Turns the channels' states into the two texts of the status field. NotifyStatusText makes one
 * pass that adds up the queues, keeps the latest delivery and the first failing channel, and then
 * words the result; NotifyStatusTooltip writes a line for each channel. Both take their times from
 * TimeText, in local time, and both leave an error out once nothing of that channel waits.
 */
#include "ui/notify_status_text.h"

#include <algorithm>
#include <optional>

namespace kestal {
namespace {

std::string TimeText(int64_t when, std::time_t now) {
    const std::time_t at = static_cast<std::time_t>(when);
    std::tm local{}, today{};
    localtime_r(&at, &local);
    localtime_r(&now, &today);
    // The year is compared too: the same day number in another year is another day.
    const bool sameDay = local.tm_year == today.tm_year && local.tm_yday == today.tm_yday;
    char text[32];
    std::strftime(text, sizeof text, sameDay ? "%H:%M" : "%d.%m %H:%M", &local);
    return text;
}

// The channel's messages wait after a try that failed.
bool Failing(const ChannelStatus& channel) { return channel.waiting > 0 && !channel.lastError.empty(); }

}  // namespace

std::string NotifyStatusText(const std::vector<ChannelStatus>& channels, std::time_t now) {
    if (channels.empty()) return {};
    int waiting = 0;
    std::optional<int64_t> lastSent;
    const ChannelStatus* failing = nullptr;
    for (const ChannelStatus& channel : channels) {
        waiting += channel.waiting;
        // For the first delivery value_or compares the time with itself, so no starting value is
        // needed.
        if (channel.lastSent) lastSent = std::max(lastSent.value_or(*channel.lastSent), *channel.lastSent);
        if (!failing && Failing(channel)) failing = &channel;
    }
    // A failing channel has messages waiting, so the error text below follows a queue count.
    std::string text = "Оповещения: ";
    if (waiting > 0) text += "очередь " + std::to_string(waiting);
    // The error's words are in the tooltip: the field is short.
    if (failing) text += ", ошибка " + failing->name;
    if (waiting == 0) text += lastSent ? "доставлено " + TimeText(*lastSent, now) : "отправок не было";
    return text;
}

std::string NotifyStatusTooltip(const std::vector<ChannelStatus>& channels, std::time_t now) {
    std::string text;
    for (const ChannelStatus& channel : channels) {
        if (!text.empty()) text += "\n";
        text += channel.name + " (" + ChannelKindName(channel.kind) + "): в очереди " + std::to_string(channel.waiting);
        text += channel.lastSent ? ", доставлено " + TimeText(*channel.lastSent, now) : ", доставок не было";
        if (Failing(channel)) text += ", ошибка: " + channel.lastError;
    }
    return text;
}

}  // namespace kestal
