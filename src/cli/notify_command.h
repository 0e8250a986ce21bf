#pragma once
// kestal-cli notify: the notification channels of data/notify.ini and the messages the alarm journal
// holds for them. Neither asks a unit or writes a file of the station.
//
//   notify status        per channel: its kind, the messages waiting, the last delivery and the last
//                        error (tab-separated, a header line first)
//   notify test CHANNEL  sends the channel a test message now and prints the destination's answer
//
// Exit status: 0 done (the test message delivered), 1 not delivered or the journal unreadable,
// 2 wrong arguments or an unknown channel.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/prompter.h"

namespace kestal {

int RunNotify(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
              std::ostream& out, std::ostream& err);

}  // namespace kestal
