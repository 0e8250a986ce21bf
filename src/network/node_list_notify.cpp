// NodeList: notifications, from the channels of notify.ini to the journal's queue and its delivery.
#include <chrono>
#include <ctime>

#include "network/command_queue.h"
#include "network/node_list.h"
#include "network/notify/channel_status.h"
#include "network/notify/notice_delivery.h"
#include "network/notify/notice_routes.h"
#include "network/station_journal.h"
#include "notify/channel_sender.h"
#include "notify/notify_settings.h"
#include "platform/settings_file.h"
#include "platform/station_folder.h"

namespace kestal {

// Turns the notification settings into a planner for the journal and a delivery that works on the
// journal's file. Both are rebuilt by RouteNotifications, at the start and after new settings are
// saved. It uses journal_ untested, so the journal must be there before StartNotifications.
// Channel status, pushed by the delivery or asked for here, reaches the registered callback
// through ShowNotifyStatus under notifyStatusMutex_.
void NodeList::StartNotifications() {
    notifySettings_ = ShowProblems(LoadNotifySettings(DataFolder(stationFolder_)), prompter_);
    RouteNotifications();
}

void NodeList::RouteNotifications() {
    // The old delivery goes before the planner is changed and a new one is made, so two never work
    // on the journal at once.
    delivery_.reset();
    noticeWaitSeconds_ = notifySettings_.cliWaitSeconds;
    // Without channels delivery_ stays null, which AwaitNotices takes as nothing to wait for.
    if (notifySettings_.channels.empty()) {
        journal_->SetNoticePlanner(nullptr);
        return;
    }
    std::vector<std::string> problems;
    std::vector<NoticeRoute> routes = RoutesOf(notifySettings_, groups_, problems);
    // Problems are shown but stop nothing: the routes that were made are used.
    for (const std::string& problem : problems) prompter_.Show(problem, kCaptionWarning);
    journal_->SetNoticePlanner(std::make_unique<NoticePlanner>(std::move(routes)));
    delivery_ = std::make_unique<NoticeDelivery>(JournalPath(), notifySettings_);
    delivery_->OnStatus([this](std::vector<ChannelStatus> status) { ShowNotifyStatus(std::move(status)); });
}

bool NodeList::AwaitNotices() {
    if (!delivery_) return true;
    return delivery_->AwaitIdle(std::chrono::seconds(noticeWaitSeconds_));
}

NotifySettingsChange NodeList::SetNotifySettings(NotifySettings settings,
                                                 const std::map<std::string, ChannelSecretsChange>& changes) {
    NotifySettingsChange change;
    // Starts from the secrets already held and applies the changes; secrets the caller put in
    // settings are overwritten.
    settings.secrets = SecretsAfter(notifySettings_.secrets, settings, changes);
    settings.secretsSet.clear();
    std::vector<std::string> problems = NotifySettingsProblems(settings);
    // A name the operator typed now that the network does not hold is a slip, not a unit to come.
    RoutesOf(settings, groups_, problems);
    // Joins the problems with line breaks and none in front: "a" and "b" give "a\nb".
    for (const std::string& problem : problems) change.refused += (change.refused.empty() ? "" : "\n") + problem;
    if (!change.refused.empty()) return change;
    if (!SaveNotifySettings(DataFolder(stationFolder_), settings)) {
        change.failures.Add((DataFolder(stationFolder_) / kNotifySettingsFile).string() + ", " + kNotifySecretsFile +
                            ": файлы не записаны");
        DIAG_LOG(log_, warning) << "The notification settings could not be written";
        return change;
    }
    // Replaced only after a successful save, so a refusal or failed write leaves the settings in
    // use as they were.
    notifySettings_ = std::move(settings);
    if (journal_) RouteNotifications();
    // No delivery means no channels or no journal, so NotifyStatus is empty here and clears what
    // was shown before.
    if (!delivery_) ShowNotifyStatus(NotifyStatus());
    return change;
}

std::vector<ChannelStatus> NodeList::NotifyStatus() {
    if (!journal_ || notifySettings_.channels.empty()) return {};
    return ChannelStatusOf(notifySettings_.channels, journal_->NoticeStatus());
}

void NodeList::OnNotifyStatus(std::function<void(std::vector<ChannelStatus>)> shown) {
    {
        // The lock ends with this block because ShowNotifyStatus takes the same mutex; holding it
        // across that call would deadlock.
        std::lock_guard<std::mutex> lock(notifyStatusMutex_);
        notifyStatusShown_ = std::move(shown);
    }
    ShowNotifyStatus(NotifyStatus());
    if (delivery_) delivery_->Wake();
}

void NodeList::ShowNotifyStatus(std::vector<ChannelStatus> status) {
    std::lock_guard<std::mutex> lock(notifyStatusMutex_);
    // The callback runs with the mutex held, so it must not call OnNotifyStatus or
    // ShowNotifyStatus itself.
    if (notifyStatusShown_) notifyStatusShown_(std::move(status));
}

void NodeList::TestNotifyChannel(const std::string& name, std::function<void(ChannelTestResult)> done) {
    const ChannelSettings* channel = notifySettings_.Find(name);
    if (!channel) {
        ChannelTestResult unknown;
        unknown.error = "канала «" + name + "» нет среди сохранённых";
        // For an unknown name done is called before this method returns; otherwise the queued job
        // calls it.
        done(std::move(unknown));
        return;
    }
    std::shared_ptr<ChannelSender> sender = MakeSender(*channel, notifySettings_.SecretsOf(name));
    if (!noticeTests_) noticeTests_ = std::make_unique<CommandQueue>();
    // The job holds its own sender and a copy of the station, so settings replaced while it waits
    // do not affect it.
    noticeTests_->Push([sender, station = notifySettings_.station, done = std::move(done)]() mutable {
        const DeliveryResult sent = sender->Send({TestNoticeItem(std::time(nullptr))}, station);
        done(ChannelTestResult{sent.delivered, sent.answered, sent.answer, sent.error});
    });
}

}  // namespace kestal
