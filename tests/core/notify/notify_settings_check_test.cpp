// What the operator's channels keep of the stored secrets, and the check that keeps a channel the
// station would leave out from being saved.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/notify_settings.h"
#include "notify/notify_settings.h"

namespace kestal {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Naming a header makes its secret value required: such a channel passes the check only when the
// settings also hold a header secret under its name.
ChannelSettings Webhook(const std::string& name, const std::string& url = "http://127.0.0.1:8099/hook") {
    ChannelSettings channel;
    channel.name = name;
    channel.kind = ChannelKind::Webhook;
    channel.url = url;
    channel.headerName = "X-Token";
    return channel;
}

TEST(SecretsAfter, KeepsWhatIsNotRetypedFollowsARenameAndDropsWhatGoes) {
    // The three fields are password, token and header value, in that order, so hook and gone have
    // a header secret and broken has a token.
    const std::map<std::string, ChannelSecrets> stored{{"hook", {"", "", "h-1"}},
                                                       {"gone", {"", "", "g-1"}},
                                                       {"broken", {"", "t-1", ""}}};
    NotifySettings edited;
    // This section was not turned into a channel but its text is kept, so its secret has to be
    // kept with it.
    edited.unusedSections = {"[broken]\nkind=telegram\n"};
    const struct {
        const char* what;
        std::string name;
        ChannelKind kind;
        // Keyed by the channel's name after the edit. Each change holds the old name, empty for a
        // new channel, then the three secrets as optionals: none means not retyped, an empty
        // string means cleared, other text replaces the stored one.
        std::map<std::string, ChannelSecretsChange> changes;
        std::string header;  // the edited channel's header secret after
    } cases[] = {
        {"not retyped", "hook", ChannelKind::Webhook, {}, "h-1"},
        {"renamed", "night", ChannelKind::Webhook, {{"night", {"hook", {}, {}, {}}}}, "h-1"},
        {"retyped", "hook", ChannelKind::Webhook, {{"hook", {"hook", {}, {}, "h-2"}}}, "h-2"},
        {"cleared", "hook", ChannelKind::Webhook, {{"hook", {"hook", {}, {}, ""}}}, ""},
        {"new under an old name", "gone", ChannelKind::Webhook, {{"gone", {"", {}, {}, {}}}}, ""},
        {"its kind no longer uses it", "hook", ChannelKind::Email, {}, ""},
    };
    for (const auto& test : cases) {
        edited.channels = {Webhook(test.name)};
        edited.channels[0].kind = test.kind;
        // In the renamed case night names hook as its old name and takes h-1, and hook itself must
        // vanish. In the case after clearing, a new channel happens to be called gone; with no old
        // name it must not inherit g-1.
        const auto after = SecretsAfter(stored, edited, test.changes);
        const auto found = after.find(test.name);
        // A channel without an entry and one with an empty header secret count as the same here.
        EXPECT_EQ(found == after.end() ? "" : found->second.header, test.header) << test.what;
        EXPECT_EQ(after.at("broken").token, "t-1") << test.what << ": an unused section keeps its secret";
        if (test.name != "gone") EXPECT_FALSE(after.contains("gone")) << test.what;
        if (test.name != "hook") EXPECT_FALSE(after.contains("hook")) << test.what;
    }
}

TEST(NotifySettingsProblems, NamesEveryChannelTheStationWouldLeaveOut) {
    NotifySettings settings;
    // The second ok is the duplicate; the first is a good channel and must not be reported for
    // itself.
    settings.channels = {Webhook("ok"), Webhook("bad-url", "ftp://127.0.0.1/x"), Webhook("ok")};
    ChannelSettings program;
    program.name = "run";
    program.kind = ChannelKind::Program;
    program.argv = {"/nonexistent/notify-me"};
    settings.channels.push_back(program);
    ChannelSettings escalating = Webhook("esc");
    escalating.rule.escalateTo = "nobody";
    escalating.rule.escalateAfterMinutes = 5;
    settings.channels.push_back(escalating);
    // Each webhook gets its header secret, so that a missing value does not add problems to the
    // ones meant here.
    settings.secrets = {{"ok", {"", "", "s3cr3t-value"}}, {"bad-url", {"", "", "s3cr3t-value"}},
                        {"esc", {"", "", "s3cr3t-value"}}};
    const std::vector<std::string> problems = NotifySettingsProblems(settings);
    // ElementsAre fixes both the number and the order of the problems, one for each faulty
    // channel, in the order of the channel list.
    EXPECT_THAT(problems, ElementsAre(HasSubstr("«bad-url»: url=: адрес должен начинаться с http:// или https://"),
                                      HasSubstr("«ok» назван дважды"), HasSubstr("«run»: программа /nonexistent/notify-me не найдена"),
                                      HasSubstr("«esc»: escalate_to=nobody не называет ни один канал")));
    // Problems are told to the operator, so none may quote a stored secret.
    for (const std::string& problem : problems) EXPECT_THAT(problem, ::testing::Not(HasSubstr("s3cr3t")));

    // The same channel fails without its header value and passes once the value is there, so the
    // missing secret alone was the problem. An empty list means that there is nothing against
    // saving.
    settings.channels = {Webhook("ok")};
    settings.secrets.clear();
    EXPECT_THAT(NotifySettingsProblems(settings), ElementsAre("Канал «ok»: не задано значение заголовка"));
    settings.secrets = {{"ok", {"", "", "s3cr3t-value"}}};
    EXPECT_THAT(NotifySettingsProblems(settings), ::testing::IsEmpty());
}

}  // namespace
}  // namespace kestal
