#include "ui/limit_reset_command.h"

#include <filesystem>
#include <vector>

#include "platform/prompter.h"
#include "ui/message_box.h"
#include "ui/responsive_run.h"
#include "ui/tree_group_list.h"

namespace kestal {

namespace {

constexpr const char* kResetQuestion =
    "Вы действительно хотите сбросить настройки? Будут сброшены все настройки границ.";
constexpr const char* kResetDone = "Настройки успешно сброшены";

std::string NotDeletedText(const std::vector<std::filesystem::path>& kept) {
    std::string text = "Настройки сброшены не полностью: не удалось удалить";
    for (const std::filesystem::path& file : kept) text += "\n" + file.string();
    return text + "\nГраницы из этих файлов остались прежними.";
}

}  // namespace

void ResetLimitSettings(wxWindow* parent, TreeGroupList& tree) {
    if (!AskYesNo(parent, kResetQuestion, kCaptionWarning)) return;
    NodeList& list = tree.GetNodeList();
    // A missing database folder ends the command without a word.
    std::error_code ec;
    if (!std::filesystem::is_directory(list.RrdFolder(), ec)) return;
    std::vector<std::filesystem::path> kept;
    RunResponsively([&] { kept = list.ResetLimits(); });
    if (kept.empty())
        ShowNotice(kResetDone, kCaptionMessage);
    else
        ShowNotice(NotDeletedText(kept), kCaptionWarning);
}

}  // namespace kestal
