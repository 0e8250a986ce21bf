#pragma once
// The notification channels' files (the values are model/notify_settings.h).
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
#include <string>
#include <vector>

#include "model/notify_settings.h"
#include "platform/settings_file.h"

namespace kestal {

inline constexpr const char* kNotifySettingsFile = "notify.ini";
inline constexpr const char* kNotifySecretsFile = "notify_secrets.ini";
inline constexpr const char* kStationSection = "station";
LoadedSettings<NotifySettings> LoadNotifySettings(const std::filesystem::path& dataFolder);

// Why the operator's settings cannot be saved as they are, one sentence per fault naming its channel
// (none: they can). Each channel is read back as LoadNotifySettings would read it from the file, with
// its secrets, so that a channel the station would leave out is never written: an unknown kind, a
// required value or secret missing, a URL that does not parse, a program that is not there, a number
// out of its range; besides, a name given twice, escalate_to naming no channel, a value the file cannot
// hold. No secret reaches a sentence.
std::vector<std::string> NotifySettingsProblems(const NotifySettings& settings);

// Writes both files whole, the secrets with mode 0600 (only the secrets that are not empty; no secrets
// file is made while there are none). A secrets file that others may read is first narrowed to 0600
// and kept as notify_secrets.ini.damaged, so that the secrets it held are not lost. False when a file
// could not be written (or a value could not be read back: a line break, a comma in a list's item);
// the old one is then as it was.
bool SaveNotifySettings(const std::filesystem::path& dataFolder, const NotifySettings& settings);

}  // namespace kestal
