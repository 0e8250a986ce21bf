#include "ui/trouble_notifier.h"

#include <wx/notifmsg.h>

#include "platform/prompter.h"
#include "ui/message_box.h"
#include "ui/wx_text.h"

namespace kestal {

namespace {

constexpr const char* kTitle = "Kestal: новые отказы";

std::string Describe(const LogRecord& row) {
    if (row.parameter == kNoAnswer) return row.unit + ": нет ответа";
    return row.unit + ", место " + row.place + ": " + row.parameter + " = " + row.value + " (границы " + row.lower +
           " … " + row.upper + ")";
}

}  // namespace

TroubleNotifier::TroubleNotifier(const std::filesystem::path& dataFolder, Show show)
    : dataFolder_(dataFolder), show_(std::move(show)) {
    if (!show_) {
        show_ = [this](const wxString& title, const wxString& text) {
            // A new notification takes the place of the last one.
            shown_ = std::make_unique<wxNotificationMessage>(title, text, nullptr, wxICON_WARNING);
            shown_->Show(wxNotificationMessage::Timeout_Never);
        };
    }
    const StationOptions options = LoadStationOptions(dataFolder_);
    enabled_ = options.notify;
    if (!options.problem.empty()) ShowNotice(options.problem, kCaptionWarning);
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

void TroubleNotifier::AfterPoll(const std::vector<LogRecord>& rows) {
    const NewTrouble news = watch_.Next(rows);
    if (enabled_ && news.count > 0) show_(ToWx(kTitle), ToWx(Text(news)));
}

std::string TroubleNotifier::Text(const NewTrouble& news) {
    const std::string first = news.first ? Describe(*news.first) : std::string();
    if (news.count == 1) return first;
    return "Новых отказов: " + std::to_string(news.count) + ". Первый: " + first;
}

}  // namespace kestal
