/*
 * Compares before it writes: content the file already holds costs no write, and a KeptFile whose
 * stamp still matches does not even read the file. The stamp is taken after a successful pass and
 * dropped before the next full one, so a failure leads back to the full comparison. Separate
 * functions clear left-over temporary files from the rrd folder and its direct sub-folders, and
 * set a damaged file's copy aside before telling the log and the operator.
 */
#include "store/file_keeping.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "catalogue/board_placement.h"
#include "model/history.h"
#include "platform/atomic_file.h"
#include "platform/text_file.h"

namespace kestal {

namespace {

// "<number>.txt": a board's limit file in a unit folder, a type's in the rrd folder.
bool IsLimitFileName(std::string_view name) {
    // The size test refuses a bare ".txt", whose empty stem all_of would accept. "12.txt" passes,
    // "12a.txt" and "-1.txt" do not.
    constexpr std::string_view kExtension = ".txt";
    if (name.size() <= kExtension.size() || !name.ends_with(kExtension)) return false;
    name.remove_suffix(kExtension.size());
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// No content read counts as different, so RewriteFile goes on to write.
bool HoldsExactly(const std::filesystem::path& path, const std::string& content) {
    const std::optional<std::string> present = ReadWholeFile(path);
    return present && *present == content;
}

}  // namespace

bool RewriteFile(const std::filesystem::path& path, const std::string& content) {
    if (HoldsExactly(path, content)) return true;
    return WriteFileAtomically(path, content);
}

// The hash is of the content handed in, not of what the file holds; inode, size and time stand for
// the file. The seconds are widened before the multiplication: 2 s and 5 ns give 2000000005.
std::optional<KeptFile::Stamp> KeptFile::StampOf(const std::filesystem::path& path, const std::string& content) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return Stamp{info.st_ino, info.st_size,
                 static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                 std::hash<std::string>{}(content)};
}

bool KeptFile::Rewrite(const std::filesystem::path& path, const std::string& content) {
    if (stamp_) {
        const std::optional<Stamp> now = StampOf(path, content);
        if (now && now->inode == stamp_->inode && now->size == stamp_->size &&
            now->modifiedNs == stamp_->modifiedNs && now->contentHash == stamp_->contentHash)
            return true;
    }
    // Dropped before the attempt: after a failed write the next call must compare the file itself.
    // If the stat afterwards fails, the stamp stays empty and the call still succeeds.
    stamp_.reset();
    if (!RewriteFile(path, content)) return false;
    stamp_ = StampOf(path, content);
    return true;
}

void RemoveStaleTemporaries(const std::filesystem::path& rrdFolder) {
    RemoveStaleTemporaries(rrdFolder, [](std::string_view name) {
        return IsLimitFileName(name) || name == kGraphPictureName;
    });
    // A folder that cannot be opened or read further ends the walk quietly.
    std::error_code ec;
    for (std::filesystem::directory_iterator entry(rrdFolder, ec), end; !ec && entry != end; entry.increment(ec)) {
        std::error_code typeError;
        // symlink_status does not follow links, so a linked folder is skipped. Its own error code
        // keeps one unreadable entry from ending the loop.
        if (entry->symlink_status(typeError).type() != std::filesystem::file_type::directory) continue;
        RemoveStaleTemporaries(entry->path(), [](std::string_view name) {
            return IsLimitFileName(name) || name == board_placement::kRecordFileName;
        });
    }
}

void ReportDamagedFile(const std::filesystem::path& path, const DamagedLine& damage, DiagLogger& log,
                       Prompter& prompter) {
    // A copy: the file keeps its name until the store writes its replacement whole.
    const std::filesystem::path keptAs = KeepCopyOfDamagedFile(path);
    const std::string lineText = std::to_string(damage.line);
    const std::string read = damage.line > 1 ? "Прочитано то, что стоит до неё" : "Из файла ничего не прочитано";
    const std::string text = "Файл " + path.string() + " повреждён: строка " + lineText + " " + damage.what + ". " + read;
    // An empty path means no copy was kept; log and operator still hear of the damage.
    if (keptAs.empty()) {
        DIAG_LOG(log, warning) << "Damaged file " << path.string() << ": line " << lineText << " " << damage.logged
                               << "; it could not be kept under another name";
        prompter.Show(text + ".", kCaptionWarning);
        return;
    }
    DIAG_LOG(log, warning) << "Damaged file " << path.string() << ": line " << lineText << " " << damage.logged
                           << "; kept as " << keptAs.string();
    prompter.Show(text + "; файл сохранён как " + keptAs.string() + ".", kCaptionWarning);
}

void ReportDamagedFile(const std::filesystem::path& path, int line, DiagLogger& log, Prompter& prompter) {
    DamagedLine damage;
    damage.line = line;
    ReportDamagedFile(path, damage, log, prompter);
}

}  // namespace kestal
