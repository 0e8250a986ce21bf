/*
 * Sends a batch as one form-encoded message: Send formats it, cuts the text, escapes the form
 * values and posts them through PostHttp. When the service answers with a refusal, its explanation
 * is read from the JSON body and added to the error.
 */
#include "notify/telegram_sender.h"

#include <boost/json.hpp>
#include <curl/curl.h>

#include <memory>
#include <utility>

#include "notify/http_post.h"

namespace kestal {
namespace {

constexpr size_t kMostCharacters = 4096;

// The text cut to at most kMostCharacters characters (not bytes), "…" at the end when it was cut.
std::string CutText(const std::string& text) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a cut
        // falls before a lead byte and splits no character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (++characters == kMostCharacters) return text.substr(0, i) + "…";
    }
    return text;
}

// The escaped buffer is libcurl's and goes back through curl_free; when escaping fails the value
// becomes empty.
std::string FormValue(const std::string& value) {
    const std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size())), curl_free);
    return escaped ? std::string(escaped.get()) : std::string();
}

// The service's own words for a refusal ("Bad Request: chat not found"), or empty.
std::string Description(const std::string& body) {
    // With an error code the parser does not throw on a body that is not JSON; the description is
    // then empty.
    boost::system::error_code ec;
    const boost::json::value answer = boost::json::parse(body, ec);
    if (ec || !answer.is_object()) return {};
    const boost::json::value* description = answer.as_object().if_contains("description");
    return description && description->is_string() ? std::string(description->as_string()) : std::string();
}

}  // namespace

TelegramSender::TelegramSender(ChannelSettings channel, std::string token)
    : channel_(std::move(channel)), token_(std::move(token)) {}

DeliveryResult TelegramSender::Send(const std::vector<NoticeItem>& batch, const std::string& station) {
    const NoticeText text = FormatNotice(batch, station);
    std::string base = channel_.baseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    // The text is cut before it is escaped, so the limit counts characters, not %XX sequences, and
    // no sequence is broken.
    HttpPost post{base + "/bot" + token_ + "/sendMessage", "application/x-www-form-urlencoded",
                  "chat_id=" + FormValue(channel_.chatId) + "&text=" + FormValue(CutText(text.subject + "\n\n" + text.body)),
                  {}, channel_.timeoutSeconds};
    std::string body;
    DeliveryResult result = PostHttp(post, {token_}, &body);
    if (result.answered && !result.delivered)
        if (const std::string description = Description(body); !description.empty())
            result.error += " (" + description.substr(0, 200) + ")";
    return result;
}

}  // namespace kestal
