/*
 * Checks how the notification settings are read, judged and written, going through real files in a
 * temporary folder that each such test makes for itself. Channels live in one file and their
 * passwords, headers and tokens in another, joined by the channel's name. The loading tests write
 * text, load it, and compare both the channels that survived and the problems reported, since a
 * bad entry must cost a message and not the whole load. Two of them also save what was loaded, to
 * see what happens to text that could not be used. The last two tests need no files: they turn
 * names and command lines into values and back.
 */
#include "notify/notify_settings.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace kestal {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kGood = "[good]\nkind=webhook\nurl=http://127.0.0.1:8099/hook\nevents=silence,limits\non=begin,end\n";

// A file that cannot be examined gives 0, which no test expects, so a missing file fails the
// comparison. The mask drops the file type: a regular file's 0100600 becomes 0600.
mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Keeps the order of the channels, so a match with ElementsAre checks order as well as presence.
std::vector<std::string> Names(const NotifySettings& settings) {
    std::vector<std::string> names;
    for (const ChannelSettings& channel : settings.channels) names.push_back(channel.name);
    return names;
}

// The mode is set after writing because the mode of a newly created file depends on the umask. The
// loader's verdict depends on these bits: 0600 is read, 0644 is refused.
void WriteSecrets(const testing::TempFolder& tmp, const std::string& text, mode_t mode) {
    testing::WriteFileBytes(tmp / kNotifySecretsFile, text);
    ::chmod((tmp / kNotifySecretsFile).c_str(), mode);
}

// One channel of each kind, valid as a set: a login needs its password, a header name its header
// secret and a telegram channel its token, or the load would leave the channel out. Numbers differ
// from the defaults where they are set (25 against 10, 3 against 15), so that a field lost in
// saving shows up.
NotifySettings EveryKind() {
    NotifySettings settings;
    settings.station = "Узел 7";
    settings.cliWaitSeconds = 25;
    ChannelSettings mail;
    mail.name = "mail";
    mail.kind = ChannelKind::Email;
    mail.server = "smtp.example.org";
    mail.port = 2525;
    mail.security = MailSecurity::Tls;
    mail.login = "ops";
    mail.sender = "kestal@example.org";
    mail.recipients = {"a@example.org", "b@example.org"};
    mail.rule.events = {"limits", "flapping"};
    mail.rule.on = {NoticeTransition::Begin, NoticeTransition::Acknowledged};
    mail.rule.units = {"A-1", "Узел Б"};
    mail.rule.delayMinutes = 5;
    mail.rule.repeatMinutes = 30;
    // Names a channel that comes later in the list, so the target cannot be checked until the
    // whole file is known. The minutes below belong to it: a target without them is refused.
    mail.rule.escalateTo = "boss";
    mail.rule.escalateAfterMinutes = 60;
    ChannelSettings hook;
    hook.name = "hook";
    hook.url = "https://hooks.example.org/x?a=1&b=2";
    hook.headerName = "X-Token";
    hook.rule.groups = {"Север"};
    hook.timeoutSeconds = 3;
    ChannelSettings boss;
    boss.name = "boss";
    boss.kind = ChannelKind::Telegram;
    boss.baseUrl = "http://127.0.0.1:1/tg";
    boss.chatId = "-100123";
    ChannelSettings program;
    program.name = "run";
    program.kind = ChannelKind::Program;
    // The arguments are stored as one command line, so quotes, a backslash, a blank inside an
    // argument and an empty last argument each have to survive quoting. The program itself must
    // exist, as loading checks for it.
    program.argv = {"/bin/sh", "-c", "echo \"$0\" \\ end", "a b", ""};
    settings.channels = {mail, hook, boss, program};
    // The key must equal the channel's name. This value holds an equals sign and a blank, so its
    // line, mail.password=p=ss word, has to be split at the first equals sign only.
    settings.secrets["mail"].password = "p=ss word";
    settings.secrets["hook"].header = "h-secret";
    settings.secrets["boss"].token = "123:abc";
    return settings;
}

TEST(NotifySettings, WhatIsSavedReadsBackTheSame) {
    testing::TempFolder tmp;
    const NotifySettings settings = EveryKind();
    ASSERT_TRUE(SaveNotifySettings(tmp.path(), settings));
    EXPECT_EQ(ModeOf(tmp / kNotifySecretsFile), 0600u);
    // Of the values in EveryKind only the hook's header, h-secret, contains this word, so finding
    // it would mean the header had been written to the wrong file.
    EXPECT_THAT(testing::ReadFileBytes(tmp / kNotifySettingsFile), ::testing::Not(HasSubstr("secret")));

    const LoadedSettings<NotifySettings> loaded = LoadNotifySettings(tmp.path());
    EXPECT_THAT(loaded.problems, ::testing::IsEmpty());
    EXPECT_EQ(loaded.values.station, "Узел 7");
    EXPECT_EQ(loaded.values.cliWaitSeconds, 25);
    EXPECT_EQ(loaded.values.channels, settings.channels);
    EXPECT_EQ(loaded.values.secrets, settings.secrets);
}

TEST(NotifySettings, TheRequestsExampleReadsAsWritten) {
    testing::TempFolder tmp;
    testing::WriteFileBytes(tmp / kNotifySettingsFile, std::string("# channels\n") + kGood);
    const LoadedSettings<NotifySettings> loaded = LoadNotifySettings(tmp.path());
    EXPECT_THAT(loaded.problems, ::testing::IsEmpty());
    ASSERT_EQ(loaded.values.channels.size(), 1u);
    const ChannelSettings& hook = loaded.values.channels.front();
    EXPECT_EQ(hook.kind, ChannelKind::Webhook);
    EXPECT_EQ(hook.url, "http://127.0.0.1:8099/hook");
    EXPECT_EQ(hook.rule.events, (std::set<std::string>{"silence", "limits"}));
    EXPECT_EQ(hook.rule.on, (std::set<NoticeTransition>{NoticeTransition::Begin, NoticeTransition::End}));
    // Neither number is in the file, so 15 and 10 are the defaults. The station is not given
    // either; the test asks only that something is filled in.
    EXPECT_EQ(hook.timeoutSeconds, 15);
    EXPECT_EQ(loaded.values.cliWaitSeconds, 10);
    EXPECT_FALSE(loaded.values.station.empty());
}

// The text of one section, and a fragment that its problem message must contain.
struct BadChannel {
    std::string section;
    std::string problem;
};

TEST(NotifySettings, ABadChannelIsLeftOutWithItsReasonAndKeptInTheFile) {
    testing::TempFolder tmp;
    // The settings file doubles as the program that cannot be run: the loop writes it before each
    // load, so it exists, and the check gets past "not found" to the missing execute permission.
    const std::string notExecutable = (tmp / kNotifySettingsFile).string();
    const std::vector<BadChannel> cases{
        {"[x]\nkind=pager\n", "строка 2: канал «x» не используется: неизвестный вид kind=pager"},
        {"[x]\nurl=http://a/\n", "не задан kind="},
        {"[x]\nkind=webhook\n", "не задан url="},
        {"[x]\nkind=webhook\nurl=http://exa mple/\n", "url=: адрес не разобран"},
        {"[x]\nkind=webhook\nurl=ftp://a/\n", "http:// или https://"},
        {"[x]\nkind=webhook\nurl=http://a/\nheader=X Token\n", "неверное имя заголовка"},
        {"[x]\nkind=webhook\nurl=http://a/\nheader=X-Token\n", "нет секрета x.header"},
        {"[x]\nkind=webhook\nurl=http://a/\nevents=silence,fire\n", "неизвестное событие «fire»"},
        {"[x]\nkind=webhook\nurl=http://a/\non=begin,later\n", "неизвестный переход «later»"},
        {"[x]\nkind=webhook\nurl=http://a/\nescalate_to=nobody\nescalate_after=5\n",
         "строка 4: канал «x» не используется: escalate_to=nobody не называет ни один канал"},
        {"[x]\nkind=webhook\nurl=http://a/\nescalate_to=good\n", "escalate_to= без escalate_after="},
        {"[x]\nkind=program\ncommand=/nonexistent/notify-me -x\n", "программа /nonexistent/notify-me не найдена"},
        {"[x]\nkind=program\ncommand=" + notExecutable + "\n", "не исполняемый файл"},
        {"[x]\nkind=program\ncommand=logger -t kestal\n", "задана не полным путём"},
        {"[x]\nkind=program\ncommand=/bin/sh \"-c\n", "не закрыта кавычка"},
        {"[x]\nkind=email\nserver=mail\nsender=k@example.org\n", "не задан recipients="},
        {"[x]\nkind=email\nserver=mail\nsender=k@example.org\nrecipients=a@b,nobody\n", "неверный адрес «nobody»"},
        {"[x]\nkind=email\nserver=mail\nsender=k@example.org\nrecipients=a@b\nlogin=ops\n", "нет секрета x.password"},
        {"[x]\nkind=email\nserver=mail\nsecurity=ssl\nsender=k@example.org\nrecipients=a@b\n", "неизвестная защита"},
        {"[x]\nkind=telegram\nchat_id=5\n", "нет секрета x.token"},
        {"[x]\nkind=telegram\n", "не задан chat_id="},
        {"[good]\nkind=webhook\nurl=http://b/\n", "канал «good» уже описан в строке 1"},
        {"[x.y]\nkind=webhook\nurl=http://a/\n", "недопустимое имя"},
    };
    for (const BadChannel& bad : cases) {
        SCOPED_TRACE(bad.section);
        // The bad section first, so that the line numbers are its own.
        const std::string file = bad.section.starts_with("[good]") ? std::string(kGood) + bad.section : bad.section + kGood;
        testing::WriteFileBytes(tmp / kNotifySettingsFile, file);
        const LoadedSettings<NotifySettings> loaded = LoadNotifySettings(tmp.path());
        EXPECT_THAT(Names(loaded.values), ElementsAre("good"));
        // Exactly one problem: a refused section must not set off further messages. The assertion
        // also guards the calls to front() below, which need a non-empty list.
        ASSERT_EQ(loaded.problems.size(), 1u);
        EXPECT_THAT(loaded.problems.front(), HasSubstr(bad.problem));
        EXPECT_THAT(loaded.problems.front(), HasSubstr("notify.ini, строка "));

        // Written back as it stands; a second section of a name that is used gives way to the first.
        ASSERT_TRUE(SaveNotifySettings(tmp.path(), loaded.values));
        // The whole section is searched for, byte for byte, so a save that dropped or reformatted
        // a section it could not use would fail here.
        if (!bad.section.starts_with("[good]")) {
            EXPECT_THAT(testing::ReadFileBytes(tmp / kNotifySettingsFile), HasSubstr(bad.section));
        }
    }
}

// The third channel has an unknown kind, so the second loses its target, and then the first loses
// its own. The first stands before the others in the file, so a single pass in file order would
// still accept it. Each dropped channel gets its own problem, hence three.
TEST(NotifySettings, AChannelEscalatingToALeftOutChannelIsLeftOutToo) {
    testing::TempFolder tmp;
    testing::WriteFileBytes(tmp / kNotifySettingsFile,
                            std::string(kGood) +
                                "[first]\nkind=webhook\nurl=http://a/\nescalate_to=second\nescalate_after=5\n"
                                "[second]\nkind=webhook\nurl=http://a/\nescalate_to=third\nescalate_after=5\n"
                                "[third]\nkind=pager\n");
    const LoadedSettings<NotifySettings> loaded = LoadNotifySettings(tmp.path());
    EXPECT_THAT(Names(loaded.values), ElementsAre("good"));
    EXPECT_EQ(loaded.problems.size(), 3u);
}

TEST(NotifySettings, ANumberOutOfRangeIsNamedAndTheDefaultUsed) {
    testing::TempFolder tmp;
    testing::WriteFileBytes(tmp / kNotifySettingsFile, std::string(kGood) + "delay=soon\ntimeout_s=0\n");
    const LoadedSettings<NotifySettings> loaded = LoadNotifySettings(tmp.path());
    ASSERT_EQ(loaded.values.channels.size(), 1u);
    EXPECT_EQ(loaded.values.channels.front().rule.delayMinutes, 0);
    EXPECT_EQ(loaded.values.channels.front().timeoutSeconds, 15);
    EXPECT_THAT(loaded.problems,
                ElementsAre("notify.ini, строка 6: неверное значение delay=soon (допустимо целое от 0 до 100000); используется 0",
                            "notify.ini, строка 7: неверное значение timeout_s=0 (допустимо целое от 1 до 600); используется 15"));
}

TEST(NotifySettings, ASecretsFileOthersMayReadIsRefusedAndKeptAsideAtTheNextSave) {
    testing::TempFolder tmp;
    testing::WriteFileBytes(tmp / kNotifySettingsFile, std::string(kGood) + "[bot]\nkind=telegram\nchat_id=5\n");
    WriteSecrets(tmp, "bot.token=123:leaked\n", 0644);
    LoadedSettings<NotifySettings> loaded = LoadNotifySettings(tmp.path());
    EXPECT_THAT(Names(loaded.values), ElementsAre("good"));
    // Refusal covers the whole content: the token is there but not used, so the bot channel falls
    // out as well. That makes two problems, the file first and then the channel.
    EXPECT_TRUE(loaded.values.secrets.empty());
    ASSERT_EQ(loaded.problems.size(), 2u);
    EXPECT_THAT(loaded.problems[0], HasSubstr("notify_secrets.ini: файл доступен не только владельцу (права 0644)"));
    EXPECT_THAT(loaded.problems[0], HasSubstr("chmod 600"));
    EXPECT_THAT(loaded.problems[1], HasSubstr("нет секрета bot.token в notify_secrets.ini, который не прочитан"));

    // Gives the save a secret to write while the refused file still occupies the name. The new
    // file must hold this line alone, and the old bytes must turn up under the .damaged name, now
    // closed to others.
    loaded.values.secrets["good"].header = "new";
    ASSERT_TRUE(SaveNotifySettings(tmp.path(), loaded.values));
    EXPECT_EQ(ModeOf(tmp / kNotifySecretsFile), 0600u);
    EXPECT_EQ(testing::ReadFileBytes(tmp / kNotifySecretsFile), "good.header=new\n");
    const std::filesystem::path kept = tmp / (std::string(kNotifySecretsFile) + ".damaged");
    EXPECT_EQ(ModeOf(kept), 0600u);
    EXPECT_EQ(testing::ReadFileBytes(kept), "bot.token=123:leaked\n");
}

TEST(NotifySettings, NoSecretReachesAProblem) {
    testing::TempFolder tmp;
    testing::WriteFileBytes(tmp / kNotifySettingsFile,
                            std::string(kGood) +
                                "[bot]\nkind=telegram\nchat_id=5\n"
                                "[hook]\nkind=webhook\nurl=http://a/\nheader=X-Token\n");
    // The second line ends in \r\n, and its value must come back without the \r. The third line
    // has no equals sign, and the fourth names a channel but no field.
    WriteSecrets(tmp, "bot.token=tok en/SECRET1\nhook.header=SECRET2\r\nSECRET3\nbot=SECRET4\n", 0600);
    const LoadedSettings<NotifySettings> loaded = LoadNotifySettings(tmp.path());
    EXPECT_THAT(Names(loaded.values), ElementsAre("good", "hook"));
    EXPECT_EQ(loaded.values.SecretsOf("hook").header, "SECRET2");
    EXPECT_EQ(loaded.problems.size(), 3u);  // two lines that are no secret, a token that cannot be in a URL
    // Each value carries the same marker, so one search covers them all. The search is
    // case-sensitive, so the file name notify_secrets.ini in a message does not match.
    for (const std::string& problem : loaded.problems) EXPECT_THAT(problem, ::testing::Not(HasSubstr("SECRET")));
}

TEST(NotifySettings, TransitionsReadBackFromTheirNames) {
    for (NoticeTransition transition : {NoticeTransition::Begin, NoticeTransition::End, NoticeTransition::Acknowledged,
                                        NoticeTransition::Repeat, NoticeTransition::Escalation, NoticeTransition::Test})
        EXPECT_EQ(TransitionFromName(TransitionName(transition)), transition);
    // The round trip would pass with any distinct names, so one spelling is pinned here. A longer
    // form gives no value rather than a near match.
    EXPECT_EQ(TransitionName(NoticeTransition::Acknowledged), "ack");
    EXPECT_EQ(TransitionFromName("acknowledged"), std::nullopt);
}

TEST(NotifySettings, ACommandLineSplitsAtBlanksOutsideQuotes) {
    std::vector<std::string> argv;
    std::string error;
    // Two blanks separate like one, and "" yields an empty argument. Within quotes a backslash
    // disappears before a quote or another backslash but stays before any other character, so \x
    // remains \x.
    ASSERT_TRUE(SplitCommandLine(R"(/usr/bin/logger  -t "kestal station" "" "say \"hi\" \\ \x")", argv, error));
    EXPECT_THAT(argv, ElementsAre("/usr/bin/logger", "-t", "kestal station", "", R"(say "hi" \ \x)"));
    std::vector<std::string> back;
    // Joining need not restore the original text, as the doubled blank is already lost; it must
    // only split into the same arguments again.
    ASSERT_TRUE(SplitCommandLine(JoinCommandLine(argv), back, error));
    EXPECT_EQ(back, argv);
}

}  // namespace
}  // namespace kestal
