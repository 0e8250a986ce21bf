/*
 * Turns a batch into JSON and sends it in one POST, handing the result of PostHttp back unchanged.
 */
#include "notify/webhook_sender.h"

#include <utility>

#include "notify/http_post.h"

namespace kestal {

WebhookSender::WebhookSender(ChannelSettings channel, std::string headerValue)
    : channel_(std::move(channel)), headerValue_(std::move(headerValue)) {}

DeliveryResult WebhookSender::Send(const std::vector<NoticeItem>& batch, const std::string& station) {
    HttpPost post{channel_.url, "application/json; charset=utf-8", BatchJson(batch, station), {}, channel_.timeoutSeconds};
    // Without a header name no line is added, whatever headerValue_ holds.
    if (!channel_.headerName.empty()) post.headers.push_back(channel_.headerName + ": " + headerValue_);
    return PostHttp(post, {headerValue_});
}

}  // namespace kestal
