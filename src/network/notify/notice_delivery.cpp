/*
 * Takes due messages from the journal's queue and hands them to each channel's sender on that
 * channel's own thread. Run repeats DeliverOnce until it returns false, then reports the state,
 * notes itself idle and sleeps until a wake-up, the next due time or a limit. The counter wakeUps_
 * under mutex_ ties Wake, Run and AwaitIdle together, while statusMutex_ separately guards the
 * status callback. The queue's marks (sending, then sent or failed) carry the progress, so a run
 * cut off midway can be taken up by the next constructor.
 */
#include "network/notify/notice_delivery.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "journal/journal_db.h"
#include "journal/notice_outbox.h"
#include "network/notify/channel_status.h"

namespace kestal {
namespace {

using boost::log::trivial::info;
using boost::log::trivial::warning;

constexpr size_t kBatch = 100;
// How long a thread sleeps at most with nothing due: the queue may have been written by another
// process of the station (a message left by a run that was killed) or the clock moved.
constexpr auto kLongestSleep = std::chrono::seconds(30);
constexpr auto kJournalRetry = std::chrono::seconds(5);

}  // namespace

// The doubling ends once 600 is reached, so a large count of tries cannot overflow. With first =
// 15 the pauses are 15, 30, 60, 120, 240 and 480, and the seventh, 960, is cut to 600.
int64_t NoticeDelivery::PauseAfter(int tries, int64_t first) {
    int64_t pause = first;
    for (int i = 1; i < tries && pause < 600; ++i) pause *= 2;
    return std::min<int64_t>(pause, 600);
}

NoticeDelivery::NoticeDelivery(std::filesystem::path journal, NotifySettings settings)
    : journal_(std::move(journal)),
      station_(settings.station),
      retrySeconds_(settings.retrySeconds),
      settings_(settings.channels) {
    {
        // Done before a channel thread exists, so that no message this object is itself sending is
        // taken for one cut off. The block closes the connection before the threads open theirs.
        JournalDb db(journal_, JournalDb::Access::Alongside);
        if (db.IsOpen()) {
            const int cutOff = NoticeOutbox(db).RecoverCutOff();
            if (cutOff > 0) DIAG_LOG(log_, info) << cutOff << " messages cut off while sending wait again";
        }
    }
    for (const ChannelSettings& channel : settings.channels) {
        auto owned = std::make_unique<Channel>();
        owned->settings = channel;
        owned->sender = MakeSender(channel, settings.SecretsOf(channel.name));
        channels_.push_back(std::move(owned));
    }
    // Started only after all senders are made: were MakeSender to throw with a thread already
    // running, destroying the joinable std::thread would end the process.
    for (const std::unique_ptr<Channel>& channel : channels_)
        channel->thread = std::thread([this, raw = channel.get()] { Run(*raw); });
}

NoticeDelivery::~NoticeDelivery() {
    {
        // stop_ is set before the deliveries are cancelled, so a thread whose send is cut off
        // finds it and returns instead of sleeping until the next try.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // What was being sent waits in the queue again, for the next try or the next run.
    CancelDeliveriesUnderWay();
    for (const std::unique_ptr<Channel>& channel : channels_)
        if (channel->thread.joinable()) channel->thread.join();
}

void NoticeDelivery::OnStatus(StatusShown shown) {
    {
        std::lock_guard<std::mutex> lock(statusMutex_);
        statusShown_ = std::move(shown);
    }
    Wake();
}

void NoticeDelivery::ReportStatus(NoticeOutbox& outbox) {
    // Held while the state is read and handed on: a state read earlier never follows a newer one.
    std::lock_guard<std::mutex> lock(statusMutex_);
    // The callback runs with statusMutex_ held, so it must not call OnStatus, which locks the same
    // mutex.
    if (statusShown_) statusShown_(ChannelStatusOf(settings_, outbox.Status()));
}

void NoticeDelivery::Wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A count rather than a flag: each thread compares it with the value it last read, so one
        // thread's look does not use up the wake-up for the others.
        ++wakeUps_;
    }
    wake_.notify_all();
}

// Waits for every channel to finish a look begun at or after the current wake-up. If Wake has just
// made the count 2, a thread that had read 1 records idleAt 1, which is not enough; it looks again
// at once and records 2. The count starts at 1 and idleAt at 0, so a thread that has not finished
// its first look is not taken for idle.
bool NoticeDelivery::AwaitIdle(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t asked = wakeUps_;
    return idle_.wait_for(lock, limit, [this, asked] {
        return std::all_of(channels_.begin(), channels_.end(),
                           [asked](const std::unique_ptr<Channel>& channel) { return channel->idleAt >= asked; });
    });
}

void NoticeDelivery::Run(Channel& channel) {
    std::unique_ptr<JournalDb> journal;
    for (;;) {
        uint64_t wakeUp = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
            // Read before the queue is looked at: a Wake during the look then makes the wait below
            // end at once. Read afterwards, its messages could lie until the sleep ran out.
            wakeUp = wakeUps_;
        }
        // The station's connection sets a damaged journal aside and begins a new one: this one follows.
        if (!journal || !journal->IsOpen() || journal->Moved() || journal->Damaged())
            journal = std::make_unique<JournalDb>(journal_, JournalDb::Access::Alongside);
        std::chrono::steady_clock::duration sleep = kJournalRetry;
        if (journal->IsOpen()) {
            NoticeOutbox outbox(*journal);
            // True means a batch was sent or dropped and more may be due, so the next look follows
            // without sleep, after stop_ is checked again.
            if (DeliverOnce(channel, *journal, outbox)) continue;
            sleep = kLongestSleep;
            if (const std::optional<int64_t> next = outbox.NextDue(channel.settings.name)) {
                // At least one second, so a message already due that could not be marked does not
                // make the loop spin. One due in 15 s gives a sleep of 15 s, one due in 600 s is
                // capped at 30 s.
                const int64_t seconds = std::max<int64_t>(1, *next - static_cast<int64_t>(std::time(nullptr)));
                sleep = std::min<std::chrono::steady_clock::duration>(sleep, std::chrono::seconds(seconds));
            }
            ReportStatus(outbox);
        }
        std::unique_lock<std::mutex> lock(mutex_);
        channel.idleAt = wakeUp;
        idle_.notify_all();
        wake_.wait_for(lock, sleep, [this, wakeUp] { return stop_ || wakeUps_ != wakeUp; });
    }
}

bool NoticeDelivery::DeliverOnce(Channel& channel, JournalDb& journal, NoticeOutbox& outbox) {
    const int64_t now = std::time(nullptr);
    const std::vector<Notice> due = outbox.Due(now, kBatch, channel.settings.name);
    if (due.empty()) return false;
    std::vector<int64_t> eventIds;
    for (const Notice& notice : due) eventIds.push_back(notice.eventId);
    std::map<int64_t, JournalEvent> events;
    for (JournalEvent& event : journal.Fetch(eventIds)) events.emplace(event.id, std::move(event));
    std::vector<NoticeItem> batch;
    std::vector<int64_t> ids;
    for (const Notice& notice : due) {
        const auto event = events.find(notice.eventId);
        const std::optional<NoticeTransition> transition = TransitionFromName(notice.transition);
        if (event == events.end() || !transition) {
            outbox.Drop(notice.id);
            continue;
        }
        // The event is copied, not moved, as another message of the batch may refer to the same
        // one.
        batch.push_back(NoticeItem{notice.id, *transition, event->second, notice.created});
        ids.push_back(notice.id);
    }
    // The whole batch was dropped; true makes Run fetch the next messages at once.
    if (batch.empty()) return true;
    // Nothing is sent unless the mark was stored: without it a run killed during Send would leave
    // no trace for RecoverCutOff.
    if (!outbox.MarkSending(ids, now)) return false;
    const DeliveryResult result = channel.sender->Send(batch, station_);
    // Taken anew because Send may last long; the pause counts from the end of the try.
    const int64_t done = std::time(nullptr);
    if (result.delivered) {
        outbox.MarkSent(ids, done);
        DIAG_LOG(log_, info) << "Channel " << channel.settings.name << ": " << batch.size() << " messages sent ("
                             << result.answer << ")";
        return true;
    }
    int tries = 0;
    // The batch shares one pause, set by its most often failed message: a fresh one beside one
    // with three failures gives tries = 4, thus 120 s for both when retry_s is 15.
    for (const Notice& notice : due) tries = std::max(tries, notice.tries + 1);
    const std::string why = result.error.empty() ? result.answer : result.error;
    const int64_t pause = PauseAfter(tries, retrySeconds_);
    outbox.MarkFailed(ids, why, done + pause, done);
    DIAG_LOG(log_, warning) << "Channel " << channel.settings.name << ": " << batch.size()
                            << " messages not delivered, tried again in " << pause << " s: " << why;
    return false;
}

}  // namespace kestal
