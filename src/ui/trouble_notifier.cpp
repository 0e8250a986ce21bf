#include "ui/trouble_notifier.h"

#include <wx/notifmsg.h>

#include "platform/prompter.h"
#include "ui/message_box.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr const char* kTitle = "Kestal: новые отказы";

std::string Describe(const OutOfLimitRow& row) {
    const LogRecord texts = GridTexts(row);
    if (row.kind == OutOfLimitRow::Kind::SilentUnit) return texts.unit + ": нет ответа";
    return texts.unit + ", место " + texts.place + ": " + texts.parameter + " = " + texts.value + " (границы " +
           texts.lower + " … " + texts.upper + ")";
}

}  // namespace

TroubleNotifier::TroubleNotifier(const std::filesystem::path& dataFolder, Show show)
    : dataFolder_(dataFolder), show_(std::move(show)) {
    if (!show_) {
        show_ = [this](const wxString& title, const wxString& text) {
            // A new notification takes the place of the last one, which is closed if it still shows;
            // each goes by itself after the desktop's usual time, so that a day of polls does not pile
            // them up.
            if (shown_) shown_->Close();
            shown_ = std::make_unique<wxNotificationMessage>(title, text, nullptr, wxICON_WARNING);
            // One the desktop did not take has nothing to close later.
            if (!shown_->Show(wxNotificationMessage::Timeout_Auto)) shown_.reset();
        };
    }
    const LoadedSettings<StationOptions> options = LoadStationOptions(dataFolder_);
    enabled_ = options.values.notify;
    for (const std::string& problem : options.problems) ShowNotice(problem, kCaptionWarning);
}

TroubleNotifier::~TroubleNotifier() = default;

void TroubleNotifier::Switch() {
    if (!SaveNotifyOption(dataFolder_, !enabled_)) {
        ShowNotice("Не удалось записать файл " + (dataFolder_ / kStationOptionsFileName).string() +
                       ". Уведомления остались " + (enabled_ ? "включены." : "выключены."),
                   kCaptionWarning);
        return;
    }
    enabled_ = !enabled_;
}

void TroubleNotifier::AfterPoll(const PollReport& report, int unacknowledged) {
    const NewTrouble news = NewAlarms(report.journal, report.outOfLimits);
    if (!enabled_ || news.count == 0) return;
    std::string text = Text(news);
    if (unacknowledged > 0) text += "\nНе квитировано тревог: " + std::to_string(unacknowledged);
    show_(ToWx(kTitle), ToWx(text));
}

std::string TroubleNotifier::Text(const NewTrouble& news) {
    const std::string count = "Новых отказов: " + std::to_string(news.count);
    if (!news.first) return count;
    const std::string first = Describe(*news.first);
    if (news.count == 1) return first;
    return count + ". Первый: " + first;
}

}  // namespace kestal
