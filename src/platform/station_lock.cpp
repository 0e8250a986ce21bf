#include "platform/station_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/local_time.h"

namespace kestal {
namespace {

// A folder or file that is replaced again at every try is no station at rest: the taker gives up.
constexpr int kMaxReplacedTries = 20;

std::string ReadHolder(int fd) {
    char buffer[256];
    const ssize_t size = fd < 0 ? -1 : ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (size <= 0) return "неизвестная программа";
    std::string text(buffer, static_cast<size_t>(size));
    if (const size_t end = text.find('\n'); end != std::string::npos) text.resize(end);
    return text.empty() ? "неизвестная программа" : text;
}

// Whether the open `fd` is what `path` names now.
bool IsAtPath(int fd, const std::filesystem::path& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

StationLock::StationLock(const std::filesystem::path& dataFolder, const std::string& program,
                         std::chrono::milliseconds wait)
    : dataFolder_(dataFolder), file_(dataFolder / kStationLockFile) {
    std::error_code ec;
    std::filesystem::create_directories(dataFolder_, ec);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int replaced = 0;
    for (;;) {
        const Attempt attempt = TryTake();
        if (attempt == Attempt::Taken) break;
        if (attempt == Attempt::Failed) {
            CloseAll();
            return;
        }
        if (attempt == Attempt::Replaced) {
            if (++replaced < kMaxReplacedTries) continue;
            error_ = "Не удалось занять папку " + dataFolder_.string() + ": её файл " + kStationLockFile +
                     " подменяется снова и снова";
            CloseAll();
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            holder_ = ReadHolder(fileFd_);
            CloseAll();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    held_ = true;
    note_ = program + ", процесс " + std::to_string(::getpid()) + ", с " +
            LocalTimeText(std::time(nullptr), "%Y-%m-%d %H:%M:%S") + "\n";
    WriteNote();
}

StationLock::~StationLock() {
    if (held_) (void)!::ftruncate(fileFd_, 0);
    CloseAll();  // closing lets both locks go
}

StationLock::Attempt StationLock::TryTake() {
    CloseAll();
    folderFd_ = ::open(dataFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
        error_ = "Не удалось открыть " + dataFolder_.string() + ": " + std::strerror(errno);
        return Attempt::Failed;
    }
    fileFd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fileFd_ < 0) {
        error_ = "Не удалось открыть " + file_.string() + ": " + std::strerror(errno);
        return Attempt::Failed;
    }
    // The file first, as every version of the station takes it; then the folder.
    for (const int fd : {fileFd_, folderFd_}) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) continue;
        if (errno == EWOULDBLOCK || errno == EINTR) return Attempt::Busy;
        error_ = "Не удалось заблокировать " + (fd == fileFd_ ? file_ : dataFolder_).string() + ": " +
                 std::strerror(errno);
        return Attempt::Failed;
    }
    // Locked, but perhaps what was opened is gone from its path since: a holder's folder moved away, a
    // lock file removed or replaced between the open and the lock.
    if (!IsAtPath(folderFd_, dataFolder_) || !IsAtPath(fileFd_, file_)) return Attempt::Replaced;
    return Attempt::Taken;
}

bool StationLock::Keep() {
    if (!held_ || !IsAtPath(folderFd_, dataFolder_)) return false;
    if (IsAtPath(fileFd_, file_)) return true;
    // The note is a courtesy for the next writer, and the file's own lock one for programs of earlier
    // versions: neither failing loosens the folder's lock.
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return true;
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    Close(fileFd_);
    fileFd_ = fd;
    WriteNote();
    return true;
}

void StationLock::WriteNote() {
    if (::ftruncate(fileFd_, 0) == 0) (void)!::pwrite(fileFd_, note_.data(), note_.size(), 0);
}

void StationLock::CloseAll() {
    Close(fileFd_);
    Close(folderFd_);
}

std::string StationLock::RefusalText(const std::filesystem::path& station) const {
    if (!error_.empty()) return error_;
    return "Станцию " + station.string() + " сейчас изменяет другая программа (" + holder_ +
           "). Повторите, когда она закончит.";
}

}  // namespace kestal
