#pragma once
// The notification channels as values: where the station sends word of its alarms, and which alarms
// go where. What the files data/notify.ini and data/notify_secrets.ini hold, how they are read and
// written and what a channel must give to be used is notify/notify_settings.h; here are only the
// values every layer shares, the window included, and the names the files give them.
//
// Pure values and functions: no files, no network.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/write_failures.h"

namespace kestal {

inline constexpr const char* kDefaultTelegramUrl = "https://api.telegram.org";

enum class ChannelKind { Email, Webhook, Telegram, Program };
enum class NoticeTransition { Begin, End, Acknowledged, Repeat, Escalation, Test };
enum class MailSecurity { StartTls, Tls, None };

// The names the files use: "email", "webhook", "telegram", "program"; "begin", "end", "ack", "repeat",
// "escalation", "test"; "starttls", "tls", "none".
std::string ChannelKindName(ChannelKind kind);
std::string TransitionName(NoticeTransition transition);
std::string MailSecurityName(MailSecurity security);
// The value of one of those names; none for another name.
std::optional<ChannelKind> ChannelKindFromName(const std::string& name);
std::optional<NoticeTransition> TransitionFromName(const std::string& name);
std::optional<MailSecurity> MailSecurityFromName(const std::string& name);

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

// Which of a channel's secrets are set, where their values are left out (what the window is shown).
struct ChannelSecretsSet {
    bool password = false;
    bool token = false;
    bool header = false;

    bool operator==(const ChannelSecretsSet&) const = default;
};

struct NotifySettings {
    std::string station;               // default: the host name
    int cliWaitSeconds = 10;
    int retrySeconds = 15;             // the first pause before a message is tried again; it doubles
    std::vector<ChannelSettings> channels;   // in file order, only those that can be used
    std::map<std::string, ChannelSecrets> secrets;  // by channel name
    // Settings shown without their secrets (`secrets` then empty): which were set, by channel name.
    std::map<std::string, ChannelSecretsSet> secretsSet;
    // The sections that were left out, as the file has them: written back unchanged, unless a channel
    // of the same name has taken their place.
    std::vector<std::string> unusedSections;

    // The channel of that name, or null.
    const ChannelSettings* Find(const std::string& name) const;
    // Its secrets, empty ones when it has none.
    ChannelSecrets SecretsOf(const std::string& name) const;
    // The same settings with every secret's value left out and `secretsSet` telling which were set.
    NotifySettings WithoutSecrets() const;
};

// The name in an unused section's "[NAME]" line (blanks around it dropped); empty when it has none.
std::string UnusedSectionName(const std::string& section);

// A change of one channel's secrets, as the operator made it: each nullopt is kept as it is stored,
// "" is cleared, another value replaces it. `storedAs`: the name the channel's stored secrets are kept
// under (another one when the channel was renamed; empty for a new channel, which has none).
struct ChannelSecretsChange {
    std::string storedAs;
    std::optional<std::string> password;
    std::optional<std::string> token;
    std::optional<std::string> header;
};

// What the operator's channels `edited` keep of the stored secrets `stored` after `changes` (by the
// edited channel's name): a channel without a change keeps the secrets stored under its name, and
// only the one its kind uses; the secrets of a channel neither edited nor left among the unused
// sections go.
std::map<std::string, ChannelSecrets> SecretsAfter(const std::map<std::string, ChannelSecrets>& stored,
                                                   const NotifySettings& edited,
                                                   const std::map<std::string, ChannelSecretsChange>& changes);

// What became of the operator's settings: refused (nothing written; one sentence per fault, each on a
// line of its own), or written, with what could not be.
struct NotifySettingsChange {
    std::string refused;
    WriteFailures failures;
    bool Done() const { return refused.empty() && failures.count == 0; }
};

// What the window shows of one channel: its queue in the journal, its last delivery and its last try.
struct ChannelStatus {
    std::string name;
    ChannelKind kind = ChannelKind::Webhook;
    int waiting = 0;                   // messages not yet delivered
    std::optional<int64_t> lastSent;   // seconds since 1970
    std::string lastError;             // of the last try that failed, when no delivery came after it
    std::optional<int64_t> lastTried;

    bool operator==(const ChannelStatus&) const = default;
};

// A program channel's command line, command= of notify.ini: the program's full path and its arguments,
// split at blanks; an argument in double quotes keeps its blanks, and inside them \" and \\ stand for
// " and \ . SplitCommandLine gives its arguments; false, with `error` set, for an unclosed quote.
// A comma-separated list as the settings and the dialog write it: the items without the blanks around
// them, empty ones left out; and the items joined with `separator`.
std::vector<std::string> SplitCommaList(const std::string& text);
std::string JoinCommaList(const std::vector<std::string>& items, const std::string& separator = ",");

bool SplitCommandLine(const std::string& line, std::vector<std::string>& argv, std::string& error);
// The line that SplitCommandLine reads back as `argv`.
std::string JoinCommandLine(const std::vector<std::string>& argv);

// How a test message to one channel went, with the destination's answer.
struct ChannelTestResult {
    bool delivered = false;
    bool answered = false;   // the destination answered at all (even with an error)
    std::string answer;      // "HTTP/1.1 200 OK", "SMTP 250", ...
    std::string error;       // why not delivered, in Russian; never a secret
};

}  // namespace kestal
