/*
 * Sends one request through a CurlTransfer and sorts the outcome into a DeliveryResult. The
 * options are set first, the transfer runs once, and the status, status line and body are read
 * after that. Texts that come from the transfer pass through WithoutSecrets before they reach the
 * result or the caller's string.
 */
#include "notify/http_post.h"

#include <memory>

#include "notify/curl_transfer.h"

namespace kestal {

DeliveryResult PostHttp(const HttpPost& post, const std::vector<std::string>& secrets, std::string* answerBody) {
    DeliveryResult result;
    CurlTransfer transfer(post.timeoutSeconds, "http,https");
    if (!transfer.handle()) {
        result.error = "не удалось начать передачу (libcurl)";
        return result;
    }
    CURL* curl = transfer.handle();
    // "Expect:" off: a destination that does not know "100 Continue" would cost a second's wait.
    curl_slist* list = curl_slist_append(nullptr, ("Content-Type: " + post.contentType).c_str());
    list = curl_slist_append(list, "Expect:");
    for (const std::string& header : post.headers) list = curl_slist_append(list, header.c_str());
    // libcurl keeps the pointer to the list and does not copy it, so the owner must live past
    // Perform.
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(list, curl_slist_free_all);
    curl_easy_setopt(curl, CURLOPT_URL, post.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post.body.data());
    // The explicit size sends a body with a zero byte in it whole.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post.body.size()));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "kestal");
    const CURLcode code = transfer.Perform();
    const long status = transfer.ResponseCode();
    result.answered = status != 0;
    result.answer = WithoutSecrets(transfer.StatusLine().empty() && status != 0 ? "HTTP " + std::to_string(status)
                                                                                 : transfer.StatusLine(),
                                   secrets);
    if (answerBody) *answerBody = WithoutSecrets(transfer.Body(), secrets);
    // A status outranks a transfer error: 500 and then a break is reported as the 500, while 200
    // and then a break counts as interrupted, not delivered.
    if (code != CURLE_OK && !result.answered) {
        result.error = WithoutSecrets("нет ответа: " + transfer.ErrorText(code), secrets);
    } else if (status < 200 || status > 299) {
        result.error = "получатель ответил ошибкой: " + result.answer;
    } else if (code != CURLE_OK) {
        result.error = WithoutSecrets("ответ прерван: " + transfer.ErrorText(code), secrets);
    } else {
        result.delivered = true;
    }
    return result;
}

}  // namespace kestal
