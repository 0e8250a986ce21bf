#pragma once
// The notification channels: where the station sends word of its alarms, and which alarms go where.
//
// data/notify.ini of the station folder, UTF-8, a section per channel in the order they are tried:
//
//   [station]
//   name=Узел-7             the station's name in every message; default: the host name
//   cli_wait_s=10           how long a one-shot kestal-cli poll waits for its messages (0 to 3600)
//
//   [ops-hook]              a channel: any name but "station", without '[', ']', '.', '=' or blanks
//   kind=webhook            email, webhook, telegram or program
//   url=http://127.0.0.1:8099/hook
//   events=silence,limits   of silence, limits, restart, board, flapping; none given: all
//   on=begin,end            of begin, end, ack; none given: begin,end
//   units=A-1,A-2           unit names; with groups=, group names; neither: every unit
//   delay=5                 minutes an alarm must last before it is told (0: at once)
//   repeat=30               minutes between reminders while it is unacknowledged (0: none)
//   escalate_to=boss        another channel that is told ...
//   escalate_after=60       ... once it is unacknowledged this many minutes (1 or more)
//   timeout_s=15            the longest one delivery may take (1 to 600)
//
// The keys of each kind:
//   email:    server=, port= (default 587, 465 with tls, 25 with none), security=starttls|tls|none
//             (default starttls), login= (its password is a secret), sender=, recipients=a@x,b@y
//   webhook:  url= (http or https), header= the name of a header whose value is a secret (optional)
//   telegram: chat_id=, base_url= (default https://api.telegram.org); the bot's token is a secret
//   program:  command= the program's full path and its arguments, split at blanks; an argument in
//             double quotes keeps its blanks, and inside them \" and \\ stand for " and \ .
//             It is run without a shell.
//
// Secrets live in data/notify_secrets.ini, mode 0600, lines "NAME.password=", "NAME.token=",
// "NAME.header=" (NAME the channel's). A secrets file that its group or others may read is not read at
// all. A secret never reaches a problem text.
//
// A channel that cannot be used (an unknown kind, a required key or secret missing, a URL that does not
// parse, an unknown event or transition, a program that is not there or not executable, escalate_to
// naming no usable channel, a name given twice) is left out with one sentence in `problems`; the other
// channels are read as usual, and the section is written back as it stands by SaveNotifySettings, so
// that nothing the operator wrote is lost. A number out of its range is named and its default used.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/settings_file.h"

namespace kestal {

inline constexpr const char* kNotifySettingsFile = "notify.ini";
inline constexpr const char* kNotifySecretsFile = "notify_secrets.ini";
inline constexpr const char* kStationSection = "station";
inline constexpr const char* kDefaultTelegramUrl = "https://api.telegram.org";

enum class ChannelKind { Email, Webhook, Telegram, Program };
enum class NoticeTransition { Begin, End, Acknowledged, Repeat, Escalation, Test };
enum class MailSecurity { StartTls, Tls, None };

// The names the files use: "email", "webhook", "telegram", "program"; "begin", "end", "ack", "repeat",
// "escalation", "test"; "starttls", "tls", "none".
std::string ChannelKindName(ChannelKind kind);
std::string TransitionName(NoticeTransition transition);
std::string MailSecurityName(MailSecurity security);
// The transition of one of those names; none for another name.
std::optional<NoticeTransition> TransitionFromName(const std::string& name);

// The events a rule may name.
inline const std::set<std::string> kNoticeEventNames{"silence", "limits", "restart", "board", "flapping"};

struct ChannelRule {
    std::set<std::string> events;      // of kNoticeEventNames; empty: all
    std::set<NoticeTransition> on{NoticeTransition::Begin, NoticeTransition::End};  // of Begin, End, Acknowledged
    std::vector<std::string> units;    // unit names; empty with groups empty: every unit
    std::vector<std::string> groups;   // group names
    int delayMinutes = 0;
    int repeatMinutes = 0;             // 0: no reminders
    std::string escalateTo;            // a channel's name; empty: none
    int escalateAfterMinutes = 0;

    bool operator==(const ChannelRule&) const = default;
};

struct ChannelSettings {
    std::string name;
    ChannelKind kind = ChannelKind::Webhook;
    ChannelRule rule;
    int timeoutSeconds = 15;           // for one delivery, every kind

    // email
    std::string server;
    int port = 0;                      // 0: the security's usual port (MailPort)
    MailSecurity security = MailSecurity::StartTls;
    std::string login;                 // empty: no login
    std::string sender;
    std::vector<std::string> recipients;

    // webhook
    std::string url;
    std::string headerName;            // empty: no header of its own

    // telegram
    std::string baseUrl = kDefaultTelegramUrl;
    std::string chatId;

    // program: the program's full path first
    std::vector<std::string> argv;

    // The port the mail goes to: `port`, or 587, 465, 25 by the security.
    int MailPort() const;

    bool operator==(const ChannelSettings&) const = default;
};

// A channel's secrets; which it needs goes by its kind: the e-mail login's password, the bot's token,
// the webhook header's value.
struct ChannelSecrets {
    std::string password;
    std::string token;
    std::string header;

    bool operator==(const ChannelSecrets&) const = default;
};

struct NotifySettings {
    std::string station;               // default: the host name
    int cliWaitSeconds = 10;
    int retrySeconds = 15;             // the first pause before a message is tried again; it doubles
    std::vector<ChannelSettings> channels;   // in file order, only those that can be used
    std::map<std::string, ChannelSecrets> secrets;  // by channel name
    // The sections that were left out, as the file has them: written back unchanged, unless a channel
    // of the same name has taken their place.
    std::vector<std::string> unusedSections;

    // The channel of that name, or null.
    const ChannelSettings* Find(const std::string& name) const;
    // Its secrets, empty ones when it has none.
    ChannelSecrets SecretsOf(const std::string& name) const;
};

LoadedSettings<NotifySettings> LoadNotifySettings(const std::filesystem::path& dataFolder);

// Writes both files whole, the secrets with mode 0600 (only the secrets that are not empty; no secrets
// file is made while there are none). A secrets file that others may read is first narrowed to 0600
// and kept as notify_secrets.ini.damaged, so that the secrets it held are not lost. False when a file
// could not be written (or a value could not be read back: a line break, a comma in a list's item);
// the old one is then as it was.
bool SaveNotifySettings(const std::filesystem::path& dataFolder, const NotifySettings& settings);

// The program line's arguments (see command= above); false, with `error` set, for an unclosed quote.
bool SplitCommandLine(const std::string& line, std::vector<std::string>& argv, std::string& error);
// The line that SplitCommandLine reads back as `argv`.
std::string JoinCommandLine(const std::vector<std::string>& argv);

}  // namespace kestal
