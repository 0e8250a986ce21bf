#include "notify/email_sender.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string_view>
#include <utility>

#include "notify/curl_transfer.h"

namespace kestal {
namespace {

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k) text += k <= n ? kBase64[group >> (18 - 6 * k) & 63] : '=';
    }
    return text;
}

// RFC 2047: encoded words of at most 45 bytes each (75 characters written), never splitting a UTF-8
// character, folded onto lines of their own.
std::string EncodedHeader(const std::string& text) {
    std::string header;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.size(), start + 45);
        while (end < text.size() && end > start && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        if (!header.empty()) header += "\r\n ";
        header += "=?UTF-8?B?" + Base64(std::string_view(text).substr(start, end - start)) + "?=";
        start = end;
    }
    return header;
}

// The body in base64 lines of 76 characters.
std::string EncodedBody(const std::string& body) {
    std::string crlf;
    for (char c : body) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const std::string encoded = Base64(crlf);
    std::string lines;
    for (size_t i = 0; i < encoded.size(); i += 76) lines += encoded.substr(i, 76) + "\r\n";
    return lines;
}

// RFC 5322's date, in English whatever the locale.
std::string MailDate(int64_t now) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t time = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&time, &local);
    const long offset = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday], local.tm_mday,
                  kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

uint64_t Fnv1a(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// "<kestal.<station's hash>.<ids>@<the sender's domain>>"; a long batch gives its first and last id,
// its size and a hash of all its ids instead of the list.
std::string MessageId(const std::string& sender, const std::vector<NoticeItem>& batch, const std::string& station) {
    std::string ids;
    for (const NoticeItem& item : batch) ids += (ids.empty() ? "" : ".") + std::to_string(item.noticeId);
    if (batch.size() > 8)
        ids = std::to_string(batch.front().noticeId) + "-" + std::to_string(batch.back().noticeId) + ".n" +
              std::to_string(batch.size()) + "." + Hex(Fnv1a(ids));
    return "<kestal." + Hex(Fnv1a(station)) + "." + ids + "@" + sender.substr(sender.find('@') + 1) + ">";
}

struct Upload {
    const std::string& text;
    size_t sent = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* data) {
    auto* upload = static_cast<Upload*>(data);
    const size_t n = std::min(size * count, upload->text.size() - upload->sent);
    upload->text.copy(buffer, n, upload->sent);
    upload->sent += n;
    return n;
}

std::string MailUrl(const ChannelSettings& channel) {
    return std::string(channel.security == MailSecurity::Tls ? "smtps://" : "smtp://") + channel.server + ":" +
           std::to_string(channel.MailPort());
}

}  // namespace

EmailSender::EmailSender(ChannelSettings channel, std::string password)
    : channel_(std::move(channel)), password_(std::move(password)) {}

std::string MailMessage(const ChannelSettings& channel, const std::vector<NoticeItem>& batch,
                        const std::string& station, int64_t now) {
    const NoticeText text = FormatNotice(batch, station);
    std::string to;
    for (const std::string& recipient : channel.recipients) to += (to.empty() ? "" : ", ") + recipient;
    std::string ids;
    for (const NoticeItem& item : batch) ids += (ids.empty() ? "" : ", ") + std::to_string(item.noticeId);
    return "Date: " + MailDate(now) + "\r\nFrom: " + channel.sender + "\r\nTo: " + to + "\r\nSubject: " +
           EncodedHeader(text.subject) + "\r\nMessage-ID: " + MessageId(channel.sender, batch, station) +
           "\r\nX-Kestal-Notices: " + ids +
           "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           EncodedBody(text.body);
}

DeliveryResult EmailSender::Send(const std::vector<NoticeItem>& batch, const std::string& station) {
    DeliveryResult result;
    CurlTransfer transfer(channel_.timeoutSeconds, "smtp,smtps");
    if (!transfer.handle()) {
        result.error = "не удалось начать передачу (libcurl)";
        return result;
    }
    CURL* curl = transfer.handle();
    const std::string message = MailMessage(channel_, batch, station, std::time(nullptr));
    Upload upload{message};
    curl_slist* list = nullptr;
    for (const std::string& recipient : channel_.recipients) list = curl_slist_append(list, ("<" + recipient + ">").c_str());
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(list, curl_slist_free_all);
    const std::string url = MailUrl(channel_), from = "<" + channel_.sender + ">";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     static_cast<long>(channel_.security == MailSecurity::StartTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    if (!channel_.login.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, channel_.login.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    const CURLcode code = transfer.Perform();
    const long reply = transfer.ResponseCode();
    result.answered = reply != 0;
    if (result.answered) result.answer = "SMTP " + std::to_string(reply);
    result.delivered = code == CURLE_OK;
    if (!result.delivered)
        result.error = WithoutSecrets((result.answered ? "сервер почты отказал: " : "нет ответа сервера почты: ") +
                                          transfer.ErrorText(code),
                                      {password_});
    return result;
}

}  // namespace kestal
