/*
 * Maps the notification enums to their names in the files, works out which channel secrets survive
 * an edit, and splits and joins the command lines and comma lists that settings are written as.
 * One table per enum serves both directions through NameOf and ValueOf. SecretsAfter builds a new
 * map from the stored secrets, the edited channels and the operator's changes, leaving its inputs
 * as they were. SplitCommandLine and JoinCommandLine share one quoting rule, so a change to either
 * must be matched in the other.
 */
#include "model/notify_settings.h"

#include <array>

namespace kestal {
namespace {

// One row of a name table. The count in each table's type must equal its rows: a spare row would
// hold a null name, which ValueOf would compare with a string.
template <class Value>
struct Named {
    Value value;
    const char* name;
};

constexpr std::array<Named<ChannelKind>, 4> kKinds{{
    {ChannelKind::Email, "email"},
    {ChannelKind::Webhook, "webhook"},
    {ChannelKind::Telegram, "telegram"},
    {ChannelKind::Program, "program"},
}};
constexpr std::array<Named<NoticeTransition>, 6> kTransitions{{
    {NoticeTransition::Begin, "begin"},
    {NoticeTransition::End, "end"},
    {NoticeTransition::Acknowledged, "ack"},
    {NoticeTransition::Repeat, "repeat"},
    {NoticeTransition::Escalation, "escalation"},
    {NoticeTransition::Test, "test"},
}};
constexpr std::array<Named<MailSecurity>, 3> kSecurities{{
    {MailSecurity::StartTls, "starttls"},
    {MailSecurity::Tls, "tls"},
    {MailSecurity::None, "none"},
}};

// A value without a row gives an empty name, so a new enumerator needs its row in the table.
template <class Value, size_t N>
std::string NameOf(const std::array<Named<Value>, N>& names, Value value) {
    for (const auto& named : names)
        if (named.value == value) return named.name;
    return {};
}

// The match is exact, case included: "Email" is not "email".
template <class Value, size_t N>
std::optional<Value> ValueOf(const std::array<Named<Value>, N>& names, const std::string& name) {
    for (const auto& named : names)
        if (name == named.name) return named.value;
    return std::nullopt;
}

void Apply(const std::optional<std::string>& change, std::string& secret) {
    if (change) secret = *change;
}

}  // namespace

std::string ChannelKindName(ChannelKind kind) { return NameOf(kKinds, kind); }
std::string TransitionName(NoticeTransition transition) { return NameOf(kTransitions, transition); }
std::string MailSecurityName(MailSecurity security) { return NameOf(kSecurities, security); }
std::optional<ChannelKind> ChannelKindFromName(const std::string& name) { return ValueOf(kKinds, name); }
std::optional<NoticeTransition> TransitionFromName(const std::string& name) { return ValueOf(kTransitions, name); }
std::optional<MailSecurity> MailSecurityFromName(const std::string& name) { return ValueOf(kSecurities, name); }

int ChannelSettings::MailPort() const {
    if (port != 0) return port;
    return security == MailSecurity::Tls ? 465 : security == MailSecurity::None ? 25 : 587;
}

// The pointer leads into `channels` and is good until that vector changes. Of two channels with
// the same name, the first is found.
const ChannelSettings* NotifySettings::Find(const std::string& name) const {
    for (const ChannelSettings& channel : channels)
        if (channel.name == name) return &channel;
    return nullptr;
}

ChannelSecrets NotifySettings::SecretsOf(const std::string& name) const {
    const auto found = secrets.find(name);
    return found == secrets.end() ? ChannelSecrets{} : found->second;
}

NotifySettings NotifySettings::WithoutSecrets() const {
    NotifySettings shown = *this;
    shown.secrets.clear();
    shown.secretsSet.clear();
    // The flags are rebuilt from the values, so this must be called on settings that still hold
    // them: calling it on its own result would leave `secretsSet` empty.
    for (const auto& [name, values] : secrets)
        shown.secretsSet[name] = {!values.password.empty(), !values.token.empty(), !values.header.empty()};
    return shown;
}

std::string UnusedSectionName(const std::string& section) {
    const size_t open = section.find('['), close = section.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    // The first bracket pair in the text counts: "[ mail ]" has them at 0 and 7, the six
    // characters between are " mail ", and trimming leaves "mail".
    std::string name = section.substr(open + 1, close - open - 1);
    const size_t first = name.find_first_not_of(" \t");
    return first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(" \t") + 1 - first);
}

std::map<std::string, ChannelSecrets> SecretsAfter(const std::map<std::string, ChannelSecrets>& stored,
                                                   const NotifySettings& edited,
                                                   const std::map<std::string, ChannelSecretsChange>& changes) {
    // An empty name stands for a new channel and finds nothing.
    const auto storedUnder = [&stored](const std::string& name) {
        const auto found = name.empty() ? stored.end() : stored.find(name);
        return found == stored.end() ? ChannelSecrets{} : found->second;
    };
    std::map<std::string, ChannelSecrets> kept;
    // A section left out of use keeps its secrets whole, without the filter by kind below, so they
    // are still there when the section is put right. If an edited channel has taken the name, the
    // loop below decides instead.
    for (const std::string& section : edited.unusedSections) {
        const std::string name = UnusedSectionName(section);
        if (!edited.Find(name) && stored.contains(name)) kept[name] = stored.at(name);
    }
    for (const ChannelSettings& channel : edited.channels) {
        const auto change = changes.find(channel.name);
        // Changes are looked up by the new name and secrets by the old one. Reading from the
        // untouched `stored` lets two channels swap names without losing either secret; an old
        // name nobody claims is simply not copied.
        ChannelSecrets secrets = storedUnder(change == changes.end() ? channel.name : change->second.storedAs);
        if (change != changes.end()) {
            Apply(change->second.password, secrets.password);
            Apply(change->second.token, secrets.token);
            Apply(change->second.header, secrets.header);
        }
        // Only the secret the channel's kind uses is kept (a channel whose kind changed drops the other).
        if (channel.kind != ChannelKind::Email) secrets.password.clear();
        if (channel.kind != ChannelKind::Telegram) secrets.token.clear();
        if (channel.kind != ChannelKind::Webhook) secrets.header.clear();
        // A channel left without any secret gets no entry, which SecretsOf reads as empty secrets.
        if (secrets != ChannelSecrets{}) kept[channel.name] = std::move(secrets);
    }
    return kept;
}

bool SplitCommandLine(const std::string& line, std::vector<std::string>& argv, std::string& error) {
    argv.clear();
    std::string current;
    // `inWord` is kept apart from `current` so that a pair of quotes with nothing inside still
    // yields an empty argument.
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A backslash escapes just a quote or another backslash, and just inside quotes;
            // elsewhere it is an ordinary character.
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                current += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t') {
            if (inWord) argv.push_back(std::move(current));
            current.clear();
            inWord = false;
        } else if (c == '"') {
            // Quotes may open in the middle of a word: ab"c d"e is the single argument abc de.
            quoted = inWord = true;
        } else {
            current += c;
            inWord = true;
        }
    }
    // On failure the arguments read so far are dropped, so the caller gets no partial command.
    // `error` is not touched on success.
    if (quoted) {
        error = "не закрыта кавычка";
        argv.clear();
        return false;
    }
    if (inWord) argv.push_back(std::move(current));
    return true;
}

std::string JoinCommandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& argument : argv) {
        // An empty argument is written as two quotes, so the line is empty here just before the
        // first argument.
        if (!line.empty()) line += ' ';
        if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
            line += argument;
            continue;
        }
        line += '"';
        for (size_t i = 0; i < argument.size(); ++i) {
            const char c = argument[i];
            // A backslash is doubled only where SplitCommandLine would take it for an escape.
            const bool escape = c == '"' || (c == '\\' && (i + 1 == argument.size() || argument[i + 1] == '"' ||
                                                           argument[i + 1] == '\\'));
            if (escape) line += '\\';
            line += c;
        }
        line += '"';
    }
    return line;
}

std::vector<std::string> SplitCommaList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    // The bound includes the text's end, where an empty last item is looked at and skipped; "a,
    // ,b" gives a and b.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(start, comma - start);
        const size_t first = item.find_first_not_of(" \t");
        if (first != std::string::npos) items.push_back(item.substr(first, item.find_last_not_of(" \t") + 1 - first));
        start = comma + 1;
    }
    return items;
}

// Items are not escaped, so one that holds a comma would come back from SplitCommaList as two.
std::string JoinCommaList(const std::vector<std::string>& items, const std::string& separator) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
    return text;
}

}  // namespace kestal
