#include "store/file_keeping.h"

#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"

namespace kestal {

namespace {

bool HoldsExactly(const std::filesystem::path& path, const std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string present((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !in.bad() && present == content;
}

}  // namespace

bool RewriteFile(const std::filesystem::path& path, const std::string& content) {
    if (HoldsExactly(path, content)) return true;
    return WriteFileAtomically(path, content);
}

void ReportDamagedFile(const std::filesystem::path& path, int line, DiagLogger& log,
                       Prompter& prompter) {
    std::filesystem::path keptAs = SetAsideDamagedFile(path);
    const std::string lineText = std::to_string(line);
    if (keptAs.empty()) {
        DIAG_LOG(log, warning) << "Damaged file " << path.string() << ": line " << lineText
                               << " is not a number; it could not be kept under another name";
        prompter.Show("Файл " + path.string() + " повреждён: строка " + lineText +
                          " не является числом. Прочитано то, что стоит до неё.",
                      kCaptionWarning);
        return;
    }
    DIAG_LOG(log, warning) << "Damaged file " << path.string() << ": line " << lineText
                           << " is not a number; kept as " << keptAs.string();
    prompter.Show("Файл " + path.string() + " повреждён: строка " + lineText +
                      " не является числом. Прочитано то, что стоит до неё; файл сохранён как " +
                      keptAs.string() + ".",
                  kCaptionWarning);
}

}  // namespace kestal
