#include "notify/channel_sender.h"

#include "notify/email_sender.h"
#include "notify/program_sender.h"
#include "notify/telegram_sender.h"
#include "notify/webhook_sender.h"

namespace kestal {

std::unique_ptr<ChannelSender> MakeSender(const ChannelSettings& channel, const ChannelSecrets& secrets) {
    switch (channel.kind) {
        case ChannelKind::Email: return std::make_unique<EmailSender>(channel, secrets.password);
        case ChannelKind::Webhook: return std::make_unique<WebhookSender>(channel, secrets.header);
        case ChannelKind::Telegram: return std::make_unique<TelegramSender>(channel, secrets.token);
        case ChannelKind::Program: return std::make_unique<ProgramSender>(channel);
    }
    return nullptr;
}

}  // namespace kestal
