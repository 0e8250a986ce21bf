#pragma once
// An e-mail channel: one message per batch over SMTP (STARTTLS required, TLS from the start, or plain,
// by the channel's security), with a login when the channel has one. The message is plain UTF-8 text
// (base64), its subject encoded by RFC 2047, and its Message-ID made of the station and the notice
// numbers, so that a mailbox tells a message sent again from a new one.
#include <cstdint>
#include <string>

#include "notify/channel_sender.h"

namespace kestal {

class EmailSender : public ChannelSender {
public:
    EmailSender(ChannelSettings channel, std::string password);
    DeliveryResult Send(const std::vector<NoticeItem>& batch, const std::string& station) override;

private:
    ChannelSettings channel_;
    std::string password_;
};

// The whole message (headers and body, CR LF line ends) as sent at `now`.
std::string MailMessage(const ChannelSettings& channel, const std::vector<NoticeItem>& batch,
                        const std::string& station, int64_t now);

}  // namespace kestal
