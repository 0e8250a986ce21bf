#pragma once
// Sends the messages the journal's queue holds (journal/notice_outbox.h), one thread per channel, so
// that a destination that hangs holds up neither the poll nor the other channels. Each thread has its
// own connection to the journal; the poll only writes the queue in its transaction and wakes them.
//
// A thread takes up to 100 messages of its channel whose time has come and sends them as one message
// (a batch: "12 новых тревог" with the list, never one per unit), marking them sending first and sent
// as soon as the destination took them. One the destination did not take waits and is tried again
// after a growing pause (retry_s, default 15 s, doubled at every try, at most 10 min). Messages of an event that the journal
// no longer holds (removed by the retention) are dropped.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/notify_settings.h"
#include "notify/channel_sender.h"
#include "notify/notify_settings.h"
#include "platform/diag_log.h"

namespace kestal {

class JournalDb;
class NoticeOutbox;

class NoticeDelivery {
public:
    // Messages cut off while sending when the station last ran wait again; then a thread per channel
    // of `settings` starts. `journal`: the journal's file.
    NoticeDelivery(std::filesystem::path journal, NotifySettings settings);
    // Stops the threads: an e-mail, webhook or messenger delivery under way is cut off at once (its
    // messages wait for the next try or run), a program's ends within its time limit.
    ~NoticeDelivery();
    NoticeDelivery(const NoticeDelivery&) = delete;
    NoticeDelivery& operator=(const NoticeDelivery&) = delete;

    // Called on the delivery's threads with the channels' state (ChannelStatusOf) each time a thread
    // has looked at its messages (sent them, failed, or found none due): one call at a time, in the
    // order the states were read, so that the last call holds the newest. Every thread looks at once.
    using StatusShown = std::function<void(std::vector<ChannelStatus>)>;
    void OnStatus(StatusShown shown);

    // A poll wrote messages: every thread looks at once.
    void Wake();
    // Waits until no channel has a message due now (each sent, or waiting for a later try), at most
    // `limit`; true when none has.
    bool AwaitIdle(std::chrono::milliseconds limit);

    // The pause before the next try after `tries` failed ones, the first `first` seconds.
    static int64_t PauseAfter(int tries, int64_t first);

private:
    struct Channel {
        ChannelSettings settings;
        std::unique_ptr<ChannelSender> sender;
        uint64_t idleAt = 0;  // the wake-up it found nothing due after
        std::thread thread;
    };

    void Run(Channel& channel);
    // Sends one batch of the channel when one is due; false when nothing was sent (none due, or the
    // destination did not take it).
    bool DeliverOnce(Channel& channel, JournalDb& journal, NoticeOutbox& outbox);
    void ReportStatus(NoticeOutbox& outbox);

    const std::filesystem::path journal_;
    const std::string station_;
    const int64_t retrySeconds_;
    std::vector<ChannelSettings> settings_;
    std::vector<std::unique_ptr<Channel>> channels_;
    std::mutex statusMutex_;
    StatusShown statusShown_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    uint64_t wakeUps_ = 1;
    bool stop_ = false;
    DiagLogger log_;
};

}  // namespace kestal
