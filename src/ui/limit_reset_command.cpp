/*
 * Asks for confirmation, hands the reset to the station core and reports the outcome from its
 * callback, choosing the notice by the list of files that were kept.
 */
#include "ui/limit_reset_command.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "network/station_core.h"
#include "platform/prompter.h"
#include "ui/message_box.h"

namespace kestal {

namespace {

constexpr const char* kResetQuestion =
    "Вы действительно хотите сбросить настройки? Будут сброшены все настройки границ.";
constexpr const char* kResetDone = "Настройки успешно сброшены";

// Puts each file on a line of its own; called only with a non-empty list.
std::string NotDeletedText(const std::vector<std::filesystem::path>& kept) {
    std::string text = "Настройки сброшены не полностью: не удалось удалить";
    for (const std::filesystem::path& file : kept) text += "\n" + file.string();
    return text + "\nГраницы из этих файлов остались прежними.";
}

}  // namespace

// Returns without waiting for the outcome. The callback captures nothing, so it does not depend on
// the parent window still being there.
void ResetLimitSettings(wxWindow* parent, StationCore& core) {
    if (!AskYesNo(parent, kResetQuestion, kCaptionWarning)) return;
    // A missing database folder ends the command without a word.
    core.ResetLimits([](std::optional<std::vector<std::filesystem::path>> kept) {
        if (!kept) return;
        if (kept->empty())
            ShowNotice(kResetDone, kCaptionMessage);
        else
            ShowNotice(NotDeletedText(*kept), kCaptionWarning);
    });
}

}  // namespace kestal
