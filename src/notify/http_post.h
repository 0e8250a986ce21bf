#pragma once
// One HTTP(S) POST of a webhook or a bot: a 2xx status is delivered, any other status is answered but
// not delivered, no status at all (no connection, a server that never answers within the time limit)
// is neither.
#include <string>
#include <vector>

#include "notify/channel_sender.h"

namespace kestal {

struct HttpPost {
    std::string url;
    std::string contentType;
    std::string body;
    std::vector<std::string> headers;  // "Name: value"
    int timeoutSeconds = 15;
};

// `secrets` never appear in the result; `answerBody`, when given, gets the first kilobyte of the
// answer's body.
DeliveryResult PostHttp(const HttpPost& post, const std::vector<std::string>& secrets,
                        std::string* answerBody = nullptr);

}  // namespace kestal
