/*
 * Loads the notification settings and secrets from the data folder, checks settings before they
 * are saved, and writes both files back. Loading reads the secrets first, turns the channel
 * sections into channels through ChannelReader, then drops those whose escalation target is not
 * among the channels read. Sections that cannot be used are kept as text in unusedSections, and
 * saving writes them out again. Checking renders a channel with ChannelText and gives that text to
 * the same ChannelReader, so it is judged by the rules of loading. Keys and defaults must
 * therefore agree between the reading and the writing half.
 */
#include "notify/notify_settings.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "notify/notify_secrets.h"
#include "notify/sectioned_settings_file.h"
#include "platform/atomic_file.h"

namespace kestal {
namespace {

// Used on both sides: Read falls back to it and ChannelText leaves out a timeout equal to it.
// Changing it therefore changes the channels whose section has no timeout_s.
constexpr int kDefaultTimeout = 15;

// The transitions a rule's on= may name, in the order the file lists them.
constexpr std::array<NoticeTransition, 3> kRuleTransitions{NoticeTransition::Begin, NoticeTransition::End,
                                                           NoticeTransition::Acknowledged};
// The order in which RuleText writes events=. ReadRule accepts names by kNoticeEventNames instead,
// so a name added there but not here would be read and then lost on saving.
constexpr std::array<const char*, 5> kEventOrder{"silence", "limits", "restart", "board", "flapping"};

std::optional<int> ReadNumber(const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "15" passes, while "15s", " 15", "+15", an empty text and
    // a value too big for int do not.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

std::string HostName() {
    char name[256] = {};
    // The buffer starts zeroed and its last byte is held back, so the name is terminated even if
    // gethostname cuts it off without a terminator.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "kestal";
    return name;
}

// The name becomes a section header and the front part of a secret's key, so the characters that
// delimit those are excluded. The station section's own name is reserved, or the channel would be
// read as station settings.
bool ValidChannelName(const std::string& name) {
    return !name.empty() && name != kStationSection && name.find_first_of(".=[] \t") == std::string::npos;
}

// Why the URL cannot be used, or empty. The URL itself is never quoted: it may carry a password.
std::string UrlProblem(const std::string& url) {
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    if (!handle) return "адрес не разобран (нет памяти)";
    // With no flags libcurl does not guess a scheme, so an address like "host/path" is refused
    // here.
    const CURLUcode parsed = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0);
    if (parsed != CURLUE_OK) return std::string("адрес не разобран (") + curl_url_strerror(parsed) + ")";
    char* scheme = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return "в адресе нет схемы";
    // Copied at once so that libcurl's buffer can be freed before the returns below.
    const std::string text = scheme;
    curl_free(scheme);
    if (text != "http" && text != "https") return "адрес должен начинаться с http:// или https://";
    return {};
}

// A check of shape, not of the whole address grammar: something must stand on both sides of the
// first '@'. Blanks, commas, quotes, angle brackets and line breaks are refused because they have
// meanings of their own in mail headers and in the comma list.
bool ValidMailAddress(const std::string& address) {
    const size_t at = address.find('@');
    return at != std::string::npos && at > 0 && at + 1 < address.size() &&
           address.find_first_of(" \t<>,\r\n\"") == std::string::npos;
}

bool ValidHeaderName(const std::string& name) {
    // The ranges are written out instead of using isalnum, whose answer depends on the locale.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

bool StorableSecret(const std::string& value) {
    // The length is given because the set contains a zero byte; built from the bare literal, the
    // string would end before it and zero bytes would pass.
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// One section read into a channel, or the reason it cannot be used.
class ChannelReader {
public:
    // `checking`: the section is the operator's channel about to be saved, not a line of the file: its
    // problems name the channel alone, and a number out of range is a fault like any other.
    ChannelReader(const std::filesystem::path& file, const SettingsSection& section, const NotifySecretsFile& secrets,
                  std::vector<std::string>& problems, bool checking = false)
        : file_(file), section_(section), secrets_(secrets), problems_(problems), first_(problems.size()),
          checking_(checking) {
        // A key given twice keeps its last line. The map points into section.lines, so the section
        // must stay in place while the reader is in use.
        for (const SettingLine& line : section.lines) keys_[line.key] = &line;
    }

    // Stops at the first refusal, but a bad number does not stop it, so one section can yield
    // several problems. The name and kind come first because the later steps depend on them:
    // Secret looks up by name, and the kind selects the keys that are required. Keys that do not
    // belong to the kind are passed over in silence.
    std::optional<ChannelSettings> Read() {
        channel_.name = section_.name;
        if (!ValidChannelName(section_.name))
            return Refuse(section_.number, "недопустимое имя (нужно непустое, без пробелов и знаков . = [ ], не station)");
        const SettingLine* kind = Key("kind");
        if (!kind) return Refuse(section_.number, "не задан kind=");
        const auto value = ChannelKindFromName(kind->value);
        if (!value) return Refuse(kind->number, "неизвестный вид kind=" + kind->value + " (допустимо email, webhook, telegram, program)");
        channel_.kind = *value;
        channel_.timeoutSeconds = Number("timeout_s", 1, 600, kDefaultTimeout);
        if (!ReadRule()) return std::nullopt;
        switch (channel_.kind) {
            case ChannelKind::Email: return ReadEmail() ? std::optional(channel_) : std::nullopt;
            case ChannelKind::Webhook: return ReadWebhook() ? std::optional(channel_) : std::nullopt;
            case ChannelKind::Telegram: return ReadTelegram() ? std::optional(channel_) : std::nullopt;
            case ChannelKind::Program: return ReadProgram() ? std::optional(channel_) : std::nullopt;
        }
        return std::nullopt;
    }

private:
    const SettingLine* Key(const std::string& key) const {
        const auto found = keys_.find(key);
        return found == keys_.end() ? nullptr : found->second;
    }
    // The key's value when it is given and not empty.
    const SettingLine* Required(const std::string& key) const {
        const SettingLine* line = Key(key);
        return line && !line->value.empty() ? line : nullptr;
    }

    // Returns nullopt so that Read can refuse in one statement. The bool methods write
    // "Refuse(...), false", since nullopt does not convert to bool.
    std::nullopt_t Refuse(int number, const std::string& why) {
        if (checking_)
            Problem(number, "Канал «" + section_.name + "»: " + why);
        else
            Problem(number, file_.filename().string() + ", строка " + std::to_string(number) + ": канал «" +
                                section_.name + "» не используется: " + why);
        return std::nullopt;
    }
    // The section's problems reach the operator in the order of their lines.
    void Problem(int number, std::string text) {
        const auto at = std::upper_bound(problems_.begin() + static_cast<long>(first_), problems_.end(), number,
                                         [this](int n, const std::string& other) { return n < numbers_.at(other); });
        numbers_[text] = number;
        problems_.insert(at, std::move(text));
    }
    bool Missing(const std::string& key) {
        Refuse(section_.number, "не задан " + key + "=");
        return false;
    }
    // A secret the channel cannot work without; named by its key, never by its value.
    const std::string* Secret(std::string ChannelSecrets::*field, const char* key) {
        const auto found = secrets_.secrets.find(section_.name);
        const std::string* value = found == secrets_.secrets.end() ? nullptr : &(found->second.*field);
        const std::string where = std::string(kNotifySecretsFile) + (secrets_.refused ? ", который не прочитан" : "");
        if (!value || value->empty()) {
            // In a check the secrets come from the settings being edited, so the text names what
            // is lacking and does not mention the secrets file.
            if (checking_) {
                const std::string what = field == &ChannelSecrets::password ? "не задан пароль"
                                         : field == &ChannelSecrets::token  ? "не задан токен"
                                                                            : "не задано значение заголовка";
                Refuse(section_.number, what);
                return nullptr;
            }
            Refuse(section_.number, "нет секрета " + section_.name + "." + key + " в " + where);
            return nullptr;
        }
        if (!StorableSecret(*value)) {
            Refuse(section_.number, "секрет " + section_.name + "." + key + " содержит недопустимые знаки");
            return nullptr;
        }
        return value;
    }

    // A missing key gives the fallback without a word. When loading, a bad value is reported but
    // the channel is kept: timeout_s=900 is above 600, so 15 is used. When checking, the same
    // value is reported as a fault; the fallback is still returned so that the remaining keys are
    // read too.
    int Number(const std::string& key, int low, int high, int fallback) {
        const SettingLine* line = Key(key);
        if (!line) return fallback;
        if (const auto value = ReadNumber(line->value, low, high)) return *value;
        if (checking_) {
            Refuse(line->number, "неверное значение " + key + "=" + line->value + " (допустимо целое от " +
                                     std::to_string(low) + " до " + std::to_string(high) + ")");
            return fallback;
        }
        Problem(line->number, BadValueText(file_, *line, "целое от " + std::to_string(low) + " до " + std::to_string(high),
                                           std::to_string(fallback)));
        return fallback;
    }

    // Reads the keys common to the four kinds; Read calls it before the part that depends on the
    // kind. Whether unit and group names exist is not checked here.
    bool ReadRule() {
        ChannelRule& rule = channel_.rule;
        if (const SettingLine* events = Key("events")) {
            for (const std::string& event : SplitCommaList(events->value)) {
                if (!kNoticeEventNames.contains(event))
                    return Refuse(events->number, "неизвестное событие «" + event +
                                                      "» в events= (допустимо silence, limits, restart, board, flapping)"),
                           false;
                rule.events.insert(event);
            }
        }
        if (const SettingLine* on = Key("on")) {
            // on= replaces the set the rule starts with instead of adding to it. Because of this,
            // a list that names nothing has to be refused below, or the channel would be left with
            // no transition at all.
            rule.on.clear();
            for (const std::string& name : SplitCommaList(on->value)) {
                // Knowing the name is not enough: a transition outside kRuleTransitions is refused
                // as well, and RuleText could not write it back.
                const auto transition = TransitionFromName(name);
                if (!transition || std::find(kRuleTransitions.begin(), kRuleTransitions.end(), *transition) ==
                                       kRuleTransitions.end())
                    return Refuse(on->number, "неизвестный переход «" + name + "» в on= (допустимо begin, end, ack)"),
                           false;
                rule.on.insert(*transition);
            }
            if (rule.on.empty()) return Refuse(on->number, "в on= не назван ни один переход (допустимо begin, end, ack)"), false;
        }
        if (const SettingLine* units = Key("units")) rule.units = SplitCommaList(units->value);
        if (const SettingLine* groups = Key("groups")) rule.groups = SplitCommaList(groups->value);
        rule.delayMinutes = Number("delay", 0, 100000, 0);
        rule.repeatMinutes = Number("repeat", 0, 100000, 0);
        if (const SettingLine* to = Key("escalate_to")) rule.escalateTo = to->value;
        rule.escalateAfterMinutes = Number("escalate_after", 0, 100000, 0);
        if (!rule.escalateTo.empty() && rule.escalateAfterMinutes == 0)
            return Refuse(Key("escalate_to")->number, "escalate_to= без escalate_after= (минут, 1 или больше)"), false;
        // An empty target cannot match, as Read has already refused an empty name. Whether the
        // target exists cannot be told from one section; DropBrokenEscalations and
        // NotifySettingsProblems check that when the channels are known.
        if (rule.escalateTo == section_.name)
            return Refuse(Key("escalate_to")->number, "escalate_to= называет сам этот канал"), false;
        return true;
    }

    bool ReadEmail() {
        const SettingLine* server = Required("server");
        if (!server) return Missing("server");
        channel_.server = server->value;
        if (const SettingLine* security = Key("security")) {
            const auto value = MailSecurityFromName(security->value);
            if (!value) return Refuse(security->number, "неизвестная защита security=" + security->value +
                                                            " (допустимо starttls, tls, none)"),
                        false;
            channel_.security = *value;
        }
        // 0 stands for a port that is not given: MailPort() supplies the one to use, and
        // ChannelText then writes no port line.
        channel_.port = Number("port", 1, 65535, 0);
        const std::string url = "smtp://" + channel_.server + ":" + std::to_string(channel_.MailPort());
        if (channel_.server.find_first_of("/@?#") != std::string::npos || !UrlProblem("http" + url.substr(4)).empty())
            return Refuse(server->number, "неверное имя сервера server=" + channel_.server), false;
        const SettingLine* sender = Required("sender");
        if (!sender) return Missing("sender");
        if (!ValidMailAddress(sender->value)) return Refuse(sender->number, "неверный адрес sender=" + sender->value), false;
        channel_.sender = sender->value;
        const SettingLine* recipients = Required("recipients");
        if (!recipients) return Missing("recipients");
        channel_.recipients = SplitCommaList(recipients->value);
        for (const std::string& recipient : channel_.recipients)
            if (!ValidMailAddress(recipient))
                return Refuse(recipients->number, "неверный адрес «" + recipient + "» в recipients="), false;
        // A value that is not empty may still split into no addresses, so the list is tested again
        // after the split.
        if (channel_.recipients.empty()) return Missing("recipients");
        if (const SettingLine* login = Key("login")) channel_.login = login->value;
        // The password is looked up only when there is a login; a channel that sends without one
        // needs no secret.
        return channel_.login.empty() || Secret(&ChannelSecrets::password, "password");
    }

    bool ReadWebhook() {
        const SettingLine* url = Required("url");
        if (!url) return Missing("url");
        if (const std::string problem = UrlProblem(url->value); !problem.empty()) return Refuse(url->number, "url=: " + problem), false;
        channel_.url = url->value;
        // An empty header= counts as no header. Once a header is named its value must be among the
        // secrets, as a name alone gives nothing to send.
        if (const SettingLine* header = Key("header"); header && !header->value.empty()) {
            if (!ValidHeaderName(header->value))
                return Refuse(header->number, "неверное имя заголовка header=" + header->value +
                                                  " (латинские буквы, цифры, - и _)"),
                       false;
            channel_.headerName = header->value;
            return Secret(&ChannelSecrets::header, "header") != nullptr;
        }
        return true;
    }

    bool ReadTelegram() {
        // Without base_url= the channel keeps the address it was made with. ChannelText mirrors
        // this by leaving out the default address.
        if (const SettingLine* base = Key("base_url"); base && !base->value.empty()) {
            if (const std::string problem = UrlProblem(base->value); !problem.empty())
                return Refuse(base->number, "base_url=: " + problem), false;
            channel_.baseUrl = base->value;
        }
        const SettingLine* chat = Required("chat_id");
        if (!chat) return Missing("chat_id");
        channel_.chatId = chat->value;
        const std::string* token = Secret(&ChannelSecrets::token, "token");
        if (!token) return false;
        // The token is limited to characters that need no escaping in a URL, which is stricter
        // than the check in Secret. The problem text names the key and not the value.
        const bool urlSafe = std::all_of(token->begin(), token->end(), [](unsigned char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '-' ||
                   c == '_';
        });
        if (!urlSafe) return Refuse(section_.number, "секрет " + section_.name + ".token содержит недопустимые знаки"), false;
        return true;
    }

    bool ReadProgram() {
        const SettingLine* command = Required("command");
        if (!command) return Missing("command");
        std::string error;
        if (!SplitCommandLine(command->value, channel_.argv, error)) return Refuse(command->number, "command=: " + error), false;
        if (channel_.argv.empty()) return Missing("command");
        const std::filesystem::path program = channel_.argv.front();
        // A full path makes the choice of program independent of PATH and of the working
        // directory.
        if (!program.is_absolute())
            return Refuse(command->number, "программа " + program.string() + " задана не полным путём"), false;
        struct stat info {};
        // stat follows symbolic links, so a link to an executable file is accepted. The test is
        // made at every load: a program that has since been removed turns its channel off, and the
        // section is kept among the unused ones.
        if (::stat(program.c_str(), &info) != 0)
            return Refuse(command->number, "программа " + program.string() + " не найдена"), false;
        // The file type is tested as well because directories usually have the execute bit too,
        // and access alone would let them through.
        if (!S_ISREG(info.st_mode) || ::access(program.c_str(), X_OK) != 0)
            return Refuse(command->number, "программа " + program.string() + " не исполняемый файл"), false;
        return true;
    }

    // The reader refers to the caller's objects, and a path converted for the constructor call
    // lasts only to the end of that expression. Both callers therefore build the reader and call
    // Read in one expression.
    const std::filesystem::path& file_;
    const SettingsSection& section_;
    const NotifySecretsFile& secrets_;
    std::vector<std::string>& problems_;
    std::map<std::string, const SettingLine*> keys_;
    // An index and not an iterator, because inserting into the vector may move its elements.
    size_t first_;                         // where the section's problems begin in problems_
    std::map<std::string, int> numbers_;   // their line numbers
    const bool checking_;
    ChannelSettings channel_;
};

// Starts from the values already in settings: an empty name= keeps the host name, and a number out
// of range is reported and leaves the current value. Other keys are ignored.
void ReadStation(const std::filesystem::path& file, const SettingsSection& section, NotifySettings& settings,
                 std::vector<std::string>& problems) {
    for (const SettingLine& line : section.lines) {
        if (line.key == "name" && !line.value.empty()) {
            settings.station = line.value;
        } else if (line.key == "cli_wait_s") {
            if (const auto value = ReadNumber(line.value, 0, 3600))
                settings.cliWaitSeconds = *value;
            else
                problems.push_back(BadValueText(file, line, "целое от 0 до 3600", std::to_string(settings.cliWaitSeconds)));
        } else if (line.key == "retry_s") {
            if (const auto value = ReadNumber(line.value, 1, 600))
                settings.retrySeconds = *value;
            else
                problems.push_back(BadValueText(file, line, "целое от 1 до 600", std::to_string(settings.retrySeconds)));
        }
    }
}

// Leaves out, until none is left, the channels that escalate to a channel that is not there.
void DropBrokenEscalations(const std::filesystem::path& file, std::vector<std::pair<ChannelSettings, const SettingsSection*>>& read,
                           NotifySettings& settings, std::vector<std::string>& problems) {
    // Starts over after each removal, because dropping one channel can break another. If A
    // escalates to B and B to a missing C, the first pass drops B and the second drops A. The
    // break is needed too, as erase invalidates the iterator.
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (auto it = read.begin(); it != read.end(); ++it) {
            const std::string& target = it->first.rule.escalateTo;
            if (target.empty() ||
                std::any_of(read.begin(), read.end(), [&](const auto& other) { return other.first.name == target; }))
                continue;
            int number = it->second->number;
            for (const SettingLine& line : it->second->lines)
                if (line.key == "escalate_to") number = line.number;
            problems.push_back(file.filename().string() + ", строка " + std::to_string(number) + ": канал «" +
                               it->first.name + "» не используется: escalate_to=" + target + " не называет ни один канал");
            // Must come before the erase: the iterator and the reference to the target both point
            // into the element that is removed.
            settings.unusedSections.push_back(it->second->text);
            read.erase(it);
            dropped = true;
            break;
        }
    }
}

// Writes what ReadRule reads, leaving out empty lists and zero minutes. on= is written in every
// case, since leaving it out would bring back the set a rule starts with. escalate_after goes out
// only together with escalate_to.
std::string RuleText(const ChannelRule& rule) {
    std::string text;
    if (!rule.events.empty()) {
        std::vector<std::string> events;
        for (const char* event : kEventOrder)
            if (rule.events.contains(event)) events.push_back(event);
        text += "events=" + JoinCommaList(events) + "\n";
    }
    std::vector<std::string> on;
    for (NoticeTransition transition : kRuleTransitions)
        if (rule.on.contains(transition)) on.push_back(TransitionName(transition));
    text += "on=" + JoinCommaList(on) + "\n";
    if (!rule.units.empty()) text += "units=" + JoinCommaList(rule.units) + "\n";
    if (!rule.groups.empty()) text += "groups=" + JoinCommaList(rule.groups) + "\n";
    if (rule.delayMinutes != 0) text += "delay=" + std::to_string(rule.delayMinutes) + "\n";
    if (rule.repeatMinutes != 0) text += "repeat=" + std::to_string(rule.repeatMinutes) + "\n";
    if (!rule.escalateTo.empty())
        text += "escalate_to=" + rule.escalateTo + "\nescalate_after=" + std::to_string(rule.escalateAfterMinutes) + "\n";
    return text;
}

// The section of one channel as the file holds it, with the keys of its own kind.
// NotifySettingsProblems reads the same text back, so a key added here needs its counterpart in
// ChannelReader. Secrets do not appear here; they go to their own file.
std::string ChannelText(const ChannelSettings& channel) {
    std::string text = "[" + channel.name + "]\nkind=" + ChannelKindName(channel.kind) + "\n";
    switch (channel.kind) {
        case ChannelKind::Email:
            text += "server=" + channel.server + "\n";
            if (channel.port != 0) text += "port=" + std::to_string(channel.port) + "\n";
            text += "security=" + MailSecurityName(channel.security) + "\n";
            if (!channel.login.empty()) text += "login=" + channel.login + "\n";
            text += "sender=" + channel.sender + "\nrecipients=" + JoinCommaList(channel.recipients) + "\n";
            break;
        case ChannelKind::Webhook:
            text += "url=" + channel.url + "\n";
            if (!channel.headerName.empty()) text += "header=" + channel.headerName + "\n";
            break;
        case ChannelKind::Telegram:
            if (channel.baseUrl != kDefaultTelegramUrl) text += "base_url=" + channel.baseUrl + "\n";
            text += "chat_id=" + channel.chatId + "\n";
            break;
        case ChannelKind::Program: text += "command=" + JoinCommandLine(channel.argv) + "\n"; break;
    }
    text += RuleText(channel.rule);
    if (channel.timeoutSeconds != kDefaultTimeout) text += "timeout_s=" + std::to_string(channel.timeoutSeconds) + "\n";
    return text;
}

// True when every value of the channel reads back as it is: no line breaks, no commas inside a list's
// items.
bool Storable(const ChannelSettings& channel) {
    // A line break inside a value would end its line early and turn the rest into a line of its
    // own. In a list, an item "a,b" would come back as two items and an empty item would not come
    // back as it was.
    const auto line = [](const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; };
    const auto list = [&line](const auto& items) {
        return std::all_of(items.begin(), items.end(), [&line](const std::string& item) {
            return line(item) && !item.empty() && item.find(',') == std::string::npos;
        });
    };
    const ChannelRule& rule = channel.rule;
    return line(channel.server) && line(channel.login) && line(channel.sender) && line(channel.url) &&
           line(channel.headerName) && line(channel.baseUrl) && line(channel.chatId) && line(rule.escalateTo) &&
           list(channel.recipients) && list(rule.units) && list(rule.groups) &&
           std::all_of(channel.argv.begin(), channel.argv.end(), line);
}

}  // namespace

LoadedSettings<NotifySettings> LoadNotifySettings(const std::filesystem::path& dataFolder) {
    const std::filesystem::path file = dataFolder / kNotifySettingsFile;
    LoadedSettings<NotifySettings> loaded;
    NotifySettings& settings = loaded.values;
    // Set before the sections are read, so that name= in the station section replaces it.
    settings.station = HostName();
    NotifySecretsFile secrets = ReadNotifySecrets(dataFolder / kNotifySecretsFile);
    loaded.problems = secrets.problems;
    // The list must stay alive and unchanged until the end: read holds pointers to its elements.
    const std::vector<SettingsSection> sections = ReadSectionedSettingsFile(file);
    std::vector<std::pair<ChannelSettings, const SettingsSection*>> read;
    std::map<std::string, int> seen;  // channel name -> its first section's line
    for (const SettingsSection& section : sections) {
        if (section.name == kStationSection) {
            ReadStation(file, section, settings, loaded.problems);
            continue;
        }
        if (const auto first = seen.find(section.name); first != seen.end()) {
            loaded.problems.push_back(file.filename().string() + ", строка " + std::to_string(section.number) +
                                      ": канал «" + section.name + "» уже описан в строке " +
                                      std::to_string(first->second) + "; второй не используется");
            settings.unusedSections.push_back(section.text);
            continue;
        }
        // Noted before the section is read, so a name counts as taken even when its first section
        // is refused. The second one is then still reported as a repetition and kept as unused.
        seen.emplace(section.name, section.number);
        if (auto channel = ChannelReader(file, section, secrets, loaded.problems).Read())
            read.emplace_back(std::move(*channel), &section);
        else
            settings.unusedSections.push_back(section.text);
    }
    DropBrokenEscalations(file, read, settings, loaded.problems);
    for (auto& [channel, section] : read) settings.channels.push_back(std::move(channel));
    // Moved only now, when the last ChannelReader has finished with them. Secrets of channels left
    // out are included, so that a later save writes them back.
    settings.secrets = std::move(secrets.secrets);
    return loaded;
}

std::vector<std::string> NotifySettingsProblems(const NotifySettings& settings) {
    std::vector<std::string> problems;
    NotifySecretsFile secrets;
    secrets.secrets = settings.secrets;
    std::set<std::string> names;
    for (const ChannelSettings& channel : settings.channels) {
        if (!ValidChannelName(channel.name)) {
            problems.push_back("Канал «" + channel.name +
                               "»: недопустимое имя (нужно непустое, без пробелов и знаков . = [ ], не station)");
            // A name that is unusable is left out of names, and so cannot count as an escalation
            // target below.
            continue;
        }
        // From here on the name is known, even if the channel turns out to have other faults, so
        // channels that escalate to it are not reported as well.
        if (!names.insert(channel.name).second) {
            problems.push_back("Канал «" + channel.name + "» назван дважды");
            continue;
        }
        if (!Storable(channel)) {
            problems.push_back("Канал «" + channel.name +
                               "»: значение с переводом строки, пустой элемент списка или запятая внутри элемента");
            continue;
        }
        // Storable has ruled out line breaks, which keeps values from adding lines or sections to
        // the text.
        const std::vector<SettingsSection> sections = ReadSectionedSettings(ChannelText(channel));
        // The channel that Read returns is dropped; the result of the check is what it adds to
        // problems.
        if (sections.size() == 1)
            ChannelReader(kNotifySettingsFile, sections.front(), secrets, problems, /*checking=*/true).Read();
    }
    // A loop of its own after all the names are collected, because a channel may escalate to one
    // that comes later in the list.
    for (const ChannelSettings& channel : settings.channels)
        if (!channel.rule.escalateTo.empty() && !names.contains(channel.rule.escalateTo))
            problems.push_back("Канал «" + channel.name + "»: escalate_to=" + channel.rule.escalateTo +
                               " не называет ни один канал");
    for (const auto& [channel, values] : settings.secrets)
        if (!StorableSecret(values.password) || !StorableSecret(values.token) || !StorableSecret(values.header))
            problems.push_back("Канал «" + channel + "»: секрет содержит перевод строки");
    return problems;
}

// The whole text is built and the names and secrets are tested before either file is touched, so a
// value that cannot be stored returns false with both files as they were. Number ranges and
// required keys are not tested here; NotifySettingsProblems does that.
bool SaveNotifySettings(const std::filesystem::path& dataFolder, const NotifySettings& settings) {
    const auto storable = [](const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; };
    std::string text = "[station]\n";
    if (!storable(settings.station)) return false;
    // The host name is not written down, so a station without a name of its own follows a later
    // change of the host name.
    if (settings.station != HostName()) text += "name=" + settings.station + "\n";
    text += "cli_wait_s=" + std::to_string(settings.cliWaitSeconds) + "\n";
    text += "retry_s=" + std::to_string(settings.retrySeconds) + "\n";
    for (const ChannelSettings& channel : settings.channels) {
        if (!ValidChannelName(channel.name)) return false;
        if (!Storable(channel)) return false;
        text += "\n" + ChannelText(channel);
    }
    // Sections that could not be used survive a save as they stood, unless a channel of the same
    // name exists now and takes their place.
    for (const std::string& section : settings.unusedSections)
        if (!settings.Find(UnusedSectionName(section))) text += "\n" + section;
    for (const auto& [channel, values] : settings.secrets)
        if (!ValidChannelName(channel) || !StorableSecret(values.password) || !StorableSecret(values.token) ||
            !StorableSecret(values.header))
            return false;

    const std::filesystem::path secretsPath = dataFolder / kNotifySecretsFile;
    const std::string secretsText = FormatNotifySecrets(settings.secrets);
    std::error_code ec;
    const bool secretsThere = std::filesystem::exists(secretsPath, ec);
    // A file open to others was refused by ReadNotifySecrets, so its secrets may not be in
    // settings. It is set aside before the new one is written, which keeps them from being lost.
    if (secretsThere && OthersMayReadSecrets(secretsPath)) {
        // Narrowed before it is kept, so that the copy is no more readable than the new file.
        if (::chmod(secretsPath.c_str(), S_IRUSR | S_IWUSR) != 0 || SetAsideDamagedFile(secretsPath).empty()) return false;
    }
    // An existing file is rewritten even with no secrets left, so that removed ones disappear from
    // it; where there was none, no empty file is created. The flag was taken before the old file
    // was set aside, so a new one is written in that case too.
    if ((secretsThere || !secretsText.empty()) &&
        !WriteFileAtomically(secretsPath, secretsText, S_IRUSR | S_IWUSR))
        return false;
    // Written last, so that channels naming a login or a header reach the disk only after their
    // secrets have been stored.
    return WriteFileAtomically(dataFolder / kNotifySettingsFile, text);
}

}  // namespace kestal
