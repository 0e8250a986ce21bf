/*
 * Sends notices by e-mail to a small SMTP server process on loopback and checks both ends: the
 * DeliveryResult the sender returns and the JSON record the server leaves in a folder for each
 * message. Start has to come first, because the channel settings take their port from the running
 * server. A test then builds a sender from settings and secrets, calls Send, and reads the
 * messages back by number.
 */
#include "notify/email_sender.h"

#include <boost/json.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/notify/test_notices.h"
#include "support/loopback_server_process.h"
#include "support/temp_folder.h"

namespace kestal {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A mail server that writes what it receives to a folder.
class MailSinkTest : public ::testing::Test {
protected:
    void Start(const std::vector<std::string>& arguments = {}) {
        sink_ = std::make_unique<testing::LoopbackServerProcess>(testing::SinkCommand("smtp_sink.py", received_.path(), arguments));
        ASSERT_TRUE(sink_->ready()) << sink_->error();
    }

    // sink_ is null until Start has run, so this may be called only after it. The connection is
    // plain by default; the StartTLS test changes that in its own copy.
    ChannelSettings Channel() const {
        ChannelSettings channel;
        channel.name = "mail";
        channel.kind = ChannelKind::Email;
        channel.server = "127.0.0.1";
        channel.port = sink_->port();
        channel.security = MailSecurity::None;
        channel.sender = "kestal@station.test";
        channel.recipients = {"duty@ops.test", "chief@ops.test"};
        return channel;
    }

    // What the server made of its n-th message, by python's own e-mail parser.
    boost::json::object Received(int n) const {
        // Messages are numbered from 1 in the order the server took them.
        return boost::json::parse(testing::ReadFileBytes(received_ / (std::to_string(n) + ".json"))).as_object();
    }

    // Members are destroyed in reverse order, so the server object goes before the folder it
    // writes to. Swapping the two would remove the folder first.
    testing::TempFolder received_;
    std::unique_ptr<testing::LoopbackServerProcess> sink_;
};

TEST_F(MailSinkTest, AnAlarmAndItsEndArriveAsUtf8MailWithTheLogin) {
    Start();
    ChannelSettings channel = Channel();
    // The login is part of the channel, the password comes separately in the secrets. The space in
    // the password shows that it arrives whole.
    channel.login = "ops";
    const std::unique_ptr<ChannelSender> sender = MakeSender(channel, ChannelSecrets{"pa55 word", "", ""});

    const DeliveryResult begun = sender->Send({testing::Alarm(41)}, "Узел 7");
    EXPECT_TRUE(begun.delivered) << begun.error;
    EXPECT_TRUE(begun.answered);
    EXPECT_EQ(begun.answer, "SMTP 250");
    // The same sender is used for a second mail, so a Send must leave it fit for another.
    const DeliveryResult ended = sender->Send({testing::Alarm(42, NoticeTransition::End)}, "Узел 7");
    EXPECT_TRUE(ended.delivered) << ended.error;

    const boost::json::object first = Received(1);
    EXPECT_EQ(first.at("subject").as_string(),
              "Kestal Узел 7: тревога — U-1, место 2 (Плата), Uвх = 48.00 (границы 0.00 … 10.00)");
    EXPECT_EQ(first.at("content_type").as_string(), "text/plain");
    EXPECT_EQ(first.at("charset").as_string(), "utf-8");
    // Text travels with CR LF line ends, as MIME has it.
    std::string body(first.at("body").as_string());
    std::erase(body, '\r');
    EXPECT_EQ(body,
              "2024-05-01 12:00:05  тревога — U-1, место 2 (Плата), Uвх = 48.00 (границы 0.00 … 10.00)\n"
              "\nСтанция: Узел 7\nОповещение № 41\n");
    EXPECT_EQ(first.at("mail_from").as_string(), "kestal@station.test");
    // One mail serves both recipients: the envelope names them one by one, while the To header
    // joins them into a single line.
    EXPECT_EQ(first.at("rcpt_tos"), (boost::json::array{"duty@ops.test", "chief@ops.test"}));
    EXPECT_EQ(first.at("to").as_string(), "duty@ops.test, chief@ops.test");
    EXPECT_EQ(first.at("login").as_string(), "ops");
    EXPECT_EQ(first.at("password").as_string(), "pa55 word");
    // The id is made of a hexadecimal part, the notice number and the domain of the sender's
    // address. The hexadecimal part is matched only by its form.
    EXPECT_THAT(std::string(first.at("message_id").as_string()), ::testing::MatchesRegex("<kestal\\.[0-9a-f]+\\.41@station\\.test>"));

    const boost::json::object second = Received(2);
    EXPECT_THAT(std::string(second.at("subject").as_string()), ::testing::StartsWith("Kestal Узел 7: тревога снята — U-1"));
    EXPECT_THAT(std::string(second.at("message_id").as_string()), HasSubstr(".42@"));
}

TEST_F(MailSinkTest, TheSameNoticesSentAgainCarryTheSameMessageId) {
    Start();
    const std::unique_ptr<ChannelSender> sender = MakeSender(Channel(), {});
    // The id has to follow from the whole batch. The first two mails carry the same two notices
    // and share an id; the third begins with the same notice 5 but lacks the silence, so its id
    // must differ. A steady id lets a receiver recognise a repeated mail.
    const std::vector<NoticeItem> batch{testing::Alarm(5), testing::Silence(NoticeTransition::Begin)};
    ASSERT_TRUE(sender->Send(batch, "ST").delivered);
    ASSERT_TRUE(sender->Send(batch, "ST").delivered);
    ASSERT_TRUE(sender->Send({testing::Alarm(5)}, "ST").delivered);
    EXPECT_EQ(Received(1).at("message_id"), Received(2).at("message_id"));
    EXPECT_NE(Received(1).at("message_id"), Received(3).at("message_id"));
    // A unit falling silent counts as a new alarm in the subject: one alarm and one silence make
    // two.
    EXPECT_EQ(Received(1).at("subject").as_string(), "Kestal ST: 2 новые тревоги");
    // The channel has no login, so the server must have seen none.
    EXPECT_TRUE(Received(1).at("login").is_null());
}

TEST_F(MailSinkTest, ARefusingServerHasAnsweredButNotTakenTheMail) {
    Start({"--refuse"});
    const DeliveryResult result = MakeSender(Channel(), {})->Send({testing::Alarm(1)}, "ST");
    EXPECT_FALSE(result.delivered);
    // The two flags tell a refusal from silence: the server replied with 550, so it answered, yet
    // the mail was not taken.
    EXPECT_TRUE(result.answered);
    EXPECT_EQ(result.answer, "SMTP 550");
    EXPECT_THAT(result.error, HasSubstr("сервер почты отказал"));
}

TEST_F(MailSinkTest, StartTlsIsRequiredWhereTheChannelAsksForIt) {
    Start();
    ChannelSettings channel = Channel();
    channel.security = MailSecurity::StartTls;
    const DeliveryResult result = MakeSender(channel, {})->Send({testing::Alarm(1)}, "ST");
    EXPECT_FALSE(result.delivered);
    // A plain connection is no fallback for a channel that asks for StartTLS: the sending fails,
    // and the folder must hold no 1.eml.
    EXPECT_FALSE(std::filesystem::exists(received_ / "1.eml"));
}

}  // namespace
}  // namespace kestal
