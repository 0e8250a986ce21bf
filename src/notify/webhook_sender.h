#pragma once
// A webhook channel: one HTTP(S) POST of BatchJson (application/json) per batch to the channel's URL,
// with the channel's own header "NAME: <secret>" when it has one.
#include <string>

#include "notify/channel_sender.h"

namespace kestal {

class WebhookSender : public ChannelSender {
public:
    WebhookSender(ChannelSettings channel, std::string headerValue);
    DeliveryResult Send(const std::vector<NoticeItem>& batch, const std::string& station) override;

private:
    ChannelSettings channel_;
    std::string headerValue_;
};

}  // namespace kestal
