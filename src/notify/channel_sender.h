#pragma once
// A channel's sender: delivers one batch of notices as one message (an e-mail listing them, one webhook
// POST of BatchJson, one Telegram message, one run of a program) and tells how it went. Send blocks for
// at most about the channel's timeout_s and never throws. A sender may be built on one thread and used
// on another; one sender is used by one thread at a time. It holds the channel's secrets, and none of
// them ever reaches its result.
#include <memory>
#include <string>
#include <vector>

#include "notify/notice_text.h"
#include "notify/notify_settings.h"

namespace kestal {

struct DeliveryResult {
    bool delivered = false;   // the destination took it
    bool answered = false;    // the destination answered at all (even with an error)
    std::string answer;       // its answer, short: "HTTP/1.1 200 OK", "SMTP 250", "код завершения 0"
    std::string error;        // why not delivered, in Russian, for the log and the status; never a secret
};

class ChannelSender {
public:
    virtual ~ChannelSender() = default;
    virtual DeliveryResult Send(const std::vector<NoticeItem>& batch, const std::string& station) = 0;
};

// Ends the e-mail, webhook and messenger deliveries under way in this process at once, as not
// answered (a station that stops does not wait out a destination that hangs). Later ones go as usual.
void CancelDeliveriesUnderWay();

// The sender of the channel's kind, with its secrets (which it needs goes by the kind).
std::unique_ptr<ChannelSender> MakeSender(const ChannelSettings& channel, const ChannelSecrets& secrets);

}  // namespace kestal
