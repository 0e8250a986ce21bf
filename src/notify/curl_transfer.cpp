#include "notify/curl_transfer.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "notify/channel_sender.h"

namespace kestal {
namespace {

constexpr size_t kBodyKept = 1024;

// Counts the calls of CancelDeliveriesUnderWay: a transfer begun before the last one ends at once.
std::atomic<uint64_t> cancelled{0};

int OnProgress(void* started, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return cancelled.load() != *static_cast<const uint64_t*>(started) ? 1 : 0;
}

void SetUpCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlTransfer::CurlTransfer(int timeoutSeconds, const char* protocols) {
    SetUpCurlOnce();
    handle_ = curl_easy_init();
    if (!handle_) return;
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errors_);
    curl_easy_setopt(handle_, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
    curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeoutSeconds));
    curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
    started_ = cancelled.load();
    curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, &started_);
    curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
}

void CancelDeliveriesUnderWay() { ++cancelled; }

CurlTransfer::~CurlTransfer() {
    if (handle_) curl_easy_cleanup(handle_);
}

CURLcode CurlTransfer::Perform() {
    if (!handle_) return CURLE_FAILED_INIT;
    errors_[0] = '\0';
    return curl_easy_perform(handle_);
}

long CurlTransfer::ResponseCode() const {
    long code = 0;
    if (handle_) curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::string CurlTransfer::ErrorText(CURLcode code) const {
    return errors_[0] != '\0' ? std::string(errors_) : std::string(curl_easy_strerror(code));
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // A new answer (after "100 Continue" or a proxy's) starts its own status line.
    if (line.starts_with("HTTP/")) transfer->statusLine_ = line.substr(0, 200);
    return size * count;
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const size_t room = kBodyKept - std::min(kBodyKept, transfer->body_.size());
    transfer->body_.append(data, std::min(room, size * count));
    return size * count;
}

std::string WithoutSecrets(std::string text, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
    }
    return text;
}

}  // namespace kestal
