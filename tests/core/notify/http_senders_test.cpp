/*
 * Sends notices through the webhook and Telegram senders to an HTTP server process on loopback,
 * then checks the returned DeliveryResult and the request the server recorded. Start comes first,
 * since the channel builders take the address from the running server; its arguments make the
 * server answer with an error status or stay silent. Secrets reach MakeSender apart from the
 * channel settings, and the failure tests make sure that the bot token does not come back in an
 * error.
 */
#include <boost/json.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "core/notify/test_notices.h"
#include "notify/channel_sender.h"
#include "support/loopback_server_process.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The token becomes part of the request path, so an error that quoted the address would show it.
// Its SECRET part is what the failure tests search for.
constexpr const char* kToken = "123456:bot-SECRET_token";

class HttpSinkTest : public ::testing::Test {
protected:
    void Start(const std::vector<std::string>& arguments = {}) {
        sink_ = std::make_unique<testing::LoopbackServerProcess>(testing::SinkCommand("http_sink.py", received_.path(), arguments));
        ASSERT_TRUE(sink_->ready()) << sink_->error();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(sink_->port()); }

    // The kind is not set here, so these tests rely on a new ChannelSettings being a webhook.
    ChannelSettings Webhook() const {
        ChannelSettings channel;
        channel.name = "hook";
        channel.url = Base() + "/hook";
        channel.headerName = "X-Token";
        return channel;
    }
    ChannelSettings Telegram() const {
        ChannelSettings channel;
        channel.name = "bot";
        channel.kind = ChannelKind::Telegram;
        // The base address ends in a slash, and the recorded path has to have just one slash
        // before the bot part.
        channel.baseUrl = Base() + "/tg/";
        channel.chatId = "-100777";
        return channel;
    }

    boost::json::object Received(int n) const {
        return boost::json::parse(testing::ReadFileBytes(received_ / (std::to_string(n) + ".json"))).as_object();
    }

    // Declared before the server object so that the folder outlives it.
    testing::TempFolder received_;
    std::unique_ptr<testing::LoopbackServerProcess> sink_;
};

TEST_F(HttpSinkTest, AWebhookPostsTheBatchAsJsonWithItsHeader) {
    Start();
    // The channel gives the header's name and the secrets give its value, so both are needed for
    // the header checked below.
    const std::unique_ptr<ChannelSender> sender = MakeSender(Webhook(), ChannelSecrets{"", "", "hook-secret"});
    // Built here, used on a thread of its own, as the delivery thread does.
    DeliveryResult result;
    // join returns only when the thread has ended, so result, which the thread fills by reference,
    // can be read below without a lock.
    std::thread([&] { result = sender->Send({testing::Alarm(7), testing::Silence(NoticeTransition::Begin)}, "ST"); }).join();
    EXPECT_TRUE(result.delivered) << result.error;
    EXPECT_TRUE(result.answered);
    EXPECT_EQ(result.answer, "HTTP/1.0 200 OK");

    const boost::json::object request = Received(1);
    EXPECT_EQ(request.at("path").as_string(), "/hook");
    const boost::json::object& headers = request.at("headers").as_object();
    // The record has header names in lower case, so X-Token is looked up as x-token. HTTP does not
    // tell the two apart.
    EXPECT_EQ(headers.at("x-token").as_string(), "hook-secret");
    EXPECT_EQ(headers.at("content-type").as_string(), "application/json; charset=utf-8");
    // The body is JSON kept as a string within the JSON record, hence the second parse.
    const boost::json::object body = boost::json::parse(request.at("body").as_string()).as_object();
    EXPECT_EQ(body.at("count").to_number<int>(), 2);
    EXPECT_EQ(body.at("notices").as_array()[0].as_object().at("notice_id").to_number<int>(), 7);
    EXPECT_EQ(body.at("notices").as_array()[1].as_object().at("kind").as_string(), "silent");
}

TEST_F(HttpSinkTest, TelegramGetsTheFormAtItsLocalBaseUrl) {
    Start();
    const DeliveryResult result = MakeSender(Telegram(), ChannelSecrets{"", kToken, ""})->Send({testing::Alarm(7)}, "ST");
    EXPECT_TRUE(result.delivered) << result.error;
    const boost::json::object request = Received(1);
    EXPECT_EQ(request.at("path").as_string(), std::string("/tg/bot") + kToken + "/sendMessage");
    const boost::json::object& form = request.at("form").as_object();
    EXPECT_EQ(form.at("chat_id").as_string(), "-100777");
    // The message is the subject, an empty line and the body in one text, as the form has no
    // separate field for a subject.
    EXPECT_EQ(form.at("text").as_string(),
              "Kestal ST: тревога — U-1, место 2 (Плата), Uвх = 48.00 (границы 0.00 … 10.00)\n\n"
              "2024-05-01 12:00:05  тревога — U-1, место 2 (Плата), Uвх = 48.00 (границы 0.00 … 10.00)\n"
              "\nСтанция: ST\nОповещение № 7\n");
}

TEST_F(HttpSinkTest, AnErrorStatusIsAnsweredButNotDelivered) {
    Start({"--status", "400"});
    const DeliveryResult hook = MakeSender(Webhook(), ChannelSecrets{"", "", "hook-secret"})->Send({testing::Alarm(1)}, "ST");
    EXPECT_FALSE(hook.delivered);
    EXPECT_TRUE(hook.answered);
    // The answer is the bare status line; the error puts words for the operator before it.
    EXPECT_EQ(hook.answer, "HTTP/1.0 400 Bad Request");
    EXPECT_EQ(hook.error, "получатель ответил ошибкой: HTTP/1.0 400 Bad Request");

    const DeliveryResult bot = MakeSender(Telegram(), ChannelSecrets{"", kToken, ""})->Send({testing::Alarm(1)}, "ST");
    EXPECT_FALSE(bot.delivered);
    EXPECT_TRUE(bot.answered);
    // The status line says only Bad Request; the reason about the chat comes from the server's
    // reply body, so the sender must read that as well.
    EXPECT_THAT(bot.error, HasSubstr("Bad Request: chat not found"));
    // Error and answer are joined so that one search covers both.
    EXPECT_THAT(bot.error + bot.answer, Not(HasSubstr("SECRET")));
}

TEST_F(HttpSinkTest, ADestinationThatNeverAnswersIsCutOffByTheTimeLimit) {
    Start({"--silent"});
    ChannelSettings channel = Telegram();
    // The shortest whole-second limit keeps the wait on the silent server to about a second.
    channel.timeoutSeconds = 1;
    const DeliveryResult result = MakeSender(channel, ChannelSecrets{"", kToken, ""})->Send({testing::Alarm(1)}, "ST");
    EXPECT_FALSE(result.delivered);
    // Unlike the error status above, nothing came back at all, so answered is false as well.
    EXPECT_FALSE(result.answered);
    EXPECT_THAT(result.error, HasSubstr("нет ответа"));
    EXPECT_THAT(result.error, Not(HasSubstr("SECRET")));
}

}  // namespace
}  // namespace kestal
