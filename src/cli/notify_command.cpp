/*
 * Checks the arguments, loads the channel settings with their problems shown through the prompter,
 * then either prints a table of the channels or sends one test notice. The table joins two
 * sources: the channels of the settings file and the journal's queue, which is opened read-only.
 * The test does not go through the queue: a sender made from the channel's settings and secrets
 * gets the notice directly, and its result decides the exit status.
 */
#include "cli/notify_command.h"

#include <ctime>
#include <optional>

#include "cli/cli_commands.h"
#include "journal/journal_db.h"
#include "journal/notice_outbox.h"
#include "network/notify/channel_status.h"
#include "notify/channel_sender.h"
#include "notify/notify_settings.h"
#include "platform/settings_file.h"
#include "platform/station_folder.h"

namespace kestal {
namespace {

std::string TimeOrDash(const std::optional<int64_t>& when) { return when ? JournalTimeText(*when) : "—"; }

// The journal's queue by channel; empty when there is no journal yet.
std::vector<ChannelQueueStatus> QueueStatus(const std::filesystem::path& station) {
    const std::filesystem::path file = DataFolder(station) / "journal.sqlite";
    std::error_code ec;
    // The error_code form gives false when the check itself fails, where the other form would
    // throw.
    if (!std::filesystem::exists(file, ec)) return {};
    JournalDb journal(file, JournalDb::Access::ReadOnly);
    if (!journal.IsOpen()) return {};
    return NoticeOutbox(journal).Status();
}

void PrintLine(std::ostream& out, const std::string& name, const std::string& kind, int waiting,
               const std::optional<int64_t>& lastSent, const std::string& lastError) {
    // An absent delivery time and an empty error both print as a dash, so a row has all five
    // columns of the header line.
    out << name << "\t" << kind << "\t" << waiting << "\t" << TimeOrDash(lastSent) << "\t"
        << (lastError.empty() ? "—" : lastError) << "\n";
}

int Status(const std::filesystem::path& station, const NotifySettings& settings, std::ostream& out) {
    const std::vector<ChannelQueueStatus> queue = QueueStatus(station);
    out << "Канал\tВид\tВ очереди\tПоследняя доставка\tПоследняя ошибка\n";
    for (const ChannelStatus& channel : ChannelStatusOf(settings.channels, queue))
        PrintLine(out, channel.name, ChannelKindName(channel.kind), channel.waiting, channel.lastSent, channel.lastError);
    // Messages of a channel the file no longer has wait for it to come back.
    for (const ChannelQueueStatus& held : queue)
        if (!settings.Find(held.channel))
            PrintLine(out, held.channel, "нет в " + std::string(kNotifySettingsFile), held.waiting, held.lastSent,
                      held.lastError);
    return kExitOk;
}

int Test(const NotifySettings& settings, const std::string& name, std::ostream& out, std::ostream& err) {
    const ChannelSettings* channel = settings.Find(name);
    if (!channel) return Wrong(err, "notify test: no channel " + name + " in " + kNotifySettingsFile);
    // The sender is a temporary that is gone after this statement, so the result is kept by value
    // for the lines below.
    const DeliveryResult result =
        MakeSender(*channel, settings.SecretsOf(name))->Send({TestNoticeItem(std::time(nullptr))}, settings.station);
    if (result.delivered) {
        out << "Доставлено: " << result.answer << "\n";
        return kExitOk;
    }
    // The sender's own error comes first; the destination's answer stands in when there is none.
    err << "kestal-cli: не доставлено: " << (result.error.empty() ? result.answer : result.error) << "\n";
    if (result.answered && !result.answer.empty()) err << "Ответ: " << result.answer << "\n";
    return kExitError;
}

}  // namespace

int RunNotify(const std::filesystem::path& station, const std::vector<std::string>& args, Prompter& prompter,
              std::ostream& out, std::ostream& err) {
    const bool status = args.size() == 1 && args[0] == "status";
    const bool test = args.size() == 2 && args[0] == "test";
    if (!status && !test) return Wrong(err, "notify: status, or test CHANNEL");
    // Read only after the arguments have passed, so a wrong call does not also show the settings
    // file's problems.
    const NotifySettings settings = ShowProblems(LoadNotifySettings(DataFolder(station)), prompter);
    // args[1] is reached only when `status` is false; `test` then holds, which means exactly two
    // arguments.
    return status ? Status(station, settings, out) : Test(settings, args[1], out, err);
}

}  // namespace kestal
