#pragma once
// A Telegram channel: one sendMessage per batch, POST {base_url}/bot<token>/sendMessage with the form
// chat_id and text (the subject, a blank line and the body, cut to the service's 4096 characters).
// The token is a part of the URL, which is why neither ever reaches a result or an error.
#include <string>

#include "notify/channel_sender.h"

namespace kestal {

class TelegramSender : public ChannelSender {
public:
    TelegramSender(ChannelSettings channel, std::string token);
    DeliveryResult Send(const std::vector<NoticeItem>& batch, const std::string& station) override;

private:
    ChannelSettings channel_;
    std::string token_;
};

}  // namespace kestal
