#pragma once
// A program channel: one run of the channel's program per batch, without a shell (argv as the channel
// gives it), in its own process group, BatchJson on its standard input, the batch's first notice in
// environment variables. Exit status 0 is delivered; another status is answered but not delivered; a
// program still running after timeout_s is killed with its whole group (neither).
//
// The environment holds PATH, HOME, LANG, LC_ALL and TZ as the station has them (those set) and:
//   KESTAL_STATION, KESTAL_SUBJECT (the message's subject), KESTAL_COUNT (notices in the batch),
//   KESTAL_NOTICE_IDS (all their numbers, comma-separated), and of the first notice: KESTAL_NOTICE_ID,
//   KESTAL_TRANSITION, KESTAL_KIND, KESTAL_EVENT_ID, KESTAL_UNIT_ID, KESTAL_UNIT, KESTAL_SLOT,
//   KESTAL_BOARD, KESTAL_PARAMETER, KESTAL_VALUE, KESTAL_LOWER, KESTAL_UPPER (empty where none),
//   KESTAL_BEGIN, KESTAL_END (empty while active), KESTAL_TIME, KESTAL_MARKS (comma-separated),
//   KESTAL_TEXT (the notice's line). Nothing else of the station's environment, and no secret.
#include <string>
#include <vector>

#include "notify/channel_sender.h"

namespace kestal {

class ProgramSender : public ChannelSender {
public:
    explicit ProgramSender(ChannelSettings channel);
    DeliveryResult Send(const std::vector<NoticeItem>& batch, const std::string& station) override;

private:
    ChannelSettings channel_;
};

// The program's environment for this batch, "NAME=value" entries.
std::vector<std::string> ProgramEnvironment(const std::vector<NoticeItem>& batch, const std::string& station);

}  // namespace kestal
