// NodeList: notifications, from the channels of notify.ini to the journal's queue and its delivery.
#include <chrono>

#include "network/node_list.h"
#include "network/notify/notice_delivery.h"
#include "network/notify/notice_routes.h"
#include "network/station_journal.h"
#include "notify/notify_settings.h"
#include "platform/settings_file.h"
#include "platform/station_folder.h"

namespace kestal {

void NodeList::StartNotifications() {
    NotifySettings settings = ShowProblems(LoadNotifySettings(DataFolder(stationFolder_)), prompter_);
    if (settings.channels.empty()) return;
    std::vector<std::string> problems;
    std::vector<NoticeRoute> routes = RoutesOf(settings, groups_, problems);
    for (const std::string& problem : problems) prompter_.Show(problem, kCaptionWarning);
    noticeWaitSeconds_ = settings.cliWaitSeconds;
    journal_->SetNoticePlanner(std::make_unique<NoticePlanner>(std::move(routes)));
    delivery_ = std::make_unique<NoticeDelivery>(JournalPath(), std::move(settings));
}

bool NodeList::AwaitNotices() {
    if (!delivery_) return true;
    return delivery_->AwaitIdle(std::chrono::seconds(noticeWaitSeconds_));
}

}  // namespace kestal
