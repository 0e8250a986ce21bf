/*
 * Reads the channels' secrets from a file that must be closed to everyone but its owner, and
 * renders them back in the same line format. ReadNotifySecrets checks the type and mode on the
 * open descriptor, reads the text whole and leaves the parsing to ReadLinesInto. A file that
 * exists but fails one of these steps comes back as refused, with a problem text and no secrets,
 * while a malformed line costs only itself.
 */
#include "notify/notify_secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace kestal {
namespace {

// One of these bits is enough to refuse the file: mode 0640 leaves 040 after the mask, 0600 leaves
// 0.
constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The file's text from an open descriptor; nullopt on a read error.
std::optional<std::string> ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) return std::nullopt;
        if (got == 0) return text;
        text.append(buffer, static_cast<size_t>(got));
    }
}

void ReadLinesInto(const std::filesystem::path& path, const std::string& text, NotifySecretsFile& file) {
    const std::string name = path.filename().string();
    size_t start = 0;
    // Blank lines and comments are counted too, since continue still runs the increment, so the
    // number matches what an editor shows.
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t content = line.find_first_not_of(" \t");
        if (content == std::string::npos || line[content] == '#' || line[content] == ';') continue;
        const size_t equals = line.find('=');
        // Blanks before the key are skipped, but not those before '=': "mail.password =x" has the
        // field "password " and is reported as malformed.
        const std::string key = line.substr(content, equals == std::string::npos ? std::string::npos : equals - content);
        const size_t dot = key.rfind('.');
        const std::string field = dot == std::string::npos ? "" : key.substr(dot + 1);
        const std::string channel = dot == std::string::npos ? "" : key.substr(0, dot);
        if (equals == std::string::npos || channel.empty() ||
            (field != "password" && field != "token" && field != "header")) {
            file.problems.push_back(name + ", строка " + std::to_string(number) +
                                    ": ожидалось «канал.password=», «канал.token=» или «канал.header=»; строка пропущена");
            continue;
        }
        // A repeated key overwrites the earlier value, so the last line wins.
        ChannelSecrets& secrets = file.secrets[channel];
        std::string& target = field == "password" ? secrets.password : field == "token" ? secrets.token : secrets.header;
        target = line.substr(equals + 1);
    }
}

}  // namespace

NotifySecretsFile ReadNotifySecrets(const std::filesystem::path& path) {
    NotifySecretsFile file;
    const std::string name = path.filename().string();
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; fstat then turns both away as not regular files.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // Only a file that is not there counts as having no secrets; other failures, such as a
        // denied open, set refused.
        if (errno != ENOENT) {
            file.refused = true;
            file.problems.push_back(name + ": файл не удалось открыть; секреты каналов не заданы");
        }
        return file;
    }
    struct stat info {};
    std::optional<std::string> text;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        file.problems.push_back(name + ": это не обычный файл; он не прочитан, секреты каналов не заданы");
    } else if ((info.st_mode & kOthersBits) != 0) {
        file.problems.push_back(name + ": файл доступен не только владельцу (права " + ModeText(info.st_mode) +
                                "), поэтому он не прочитан и секреты каналов не заданы. Оставьте доступ только "
                                "владельцу: chmod 600 " + path.string());
    } else {
        text = ReadAll(fd);
        if (!text) file.problems.push_back(name + ": файл не удалось прочитать; секреты каналов не заданы");
    }
    ::close(fd);
    if (!text) {
        file.refused = true;
        return file;
    }
    ReadLinesInto(path, *text, file);
    return file;
}

std::string FormatNotifySecrets(const std::map<std::string, ChannelSecrets>& secrets) {
    std::string text;
    for (const auto& [channel, values] : secrets) {
        // Empty values get no line, so a channel without secrets leaves no trace in the file.
        if (!values.password.empty()) text += channel + ".password=" + values.password + "\n";
        if (!values.token.empty()) text += channel + ".token=" + values.token + "\n";
        if (!values.header.empty()) text += channel + ".header=" + values.header + "\n";
    }
    return text;
}

bool OthersMayReadSecrets(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & kOthersBits) != 0;
}

}  // namespace kestal
