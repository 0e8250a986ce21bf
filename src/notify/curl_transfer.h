#pragma once
// One libcurl transfer of a sender: its own easy handle (libcurl's process-wide set-up is done once,
// safely from any thread), no signals, the channel's time limit on the whole transfer, only the
// protocols asked for, no redirects followed, and the answer kept short: the last status line of an
// HTTP answer and the first kilobyte of its body.
#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestal {

class CurlTransfer {
public:
    // `protocols`: libcurl's list, "http,https" or "smtp,smtps".
    CurlTransfer(int timeoutSeconds, const char* protocols);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Null when libcurl could not make a handle.
    CURL* handle() const { return handle_; }
    CURLcode Perform();

    // The server's last answer code (HTTP status, SMTP reply); 0 when it gave none.
    long ResponseCode() const;
    const std::string& StatusLine() const { return statusLine_; }
    const std::string& Body() const { return body_; }
    // libcurl's words for the failure `code`.
    std::string ErrorText(CURLcode code) const;

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);

    CURL* handle_ = nullptr;
    char errors_[CURL_ERROR_SIZE] = {};
    uint64_t started_ = 0;  // CancelDeliveriesUnderWay's count when it began
    std::string statusLine_;
    std::string body_;
};

// `text` with every occurrence of each secret (not empty) replaced by "***".
std::string WithoutSecrets(std::string text, const std::vector<std::string>& secrets);

}  // namespace kestal
