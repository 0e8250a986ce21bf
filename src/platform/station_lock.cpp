/*
 * Takes an exclusive flock on the lock file in the constructor and gives it up in the destructor,
 * so the object's lifetime is the lock's. The constructor ends in one of three states: held,
 * refused with the holder's name read from the file, or failed with the system's error text.
 * RefusalText turns the last two into a sentence for the operator.
 */
#include "platform/station_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/local_time.h"
#include "platform/station_folder.h"

namespace kestal {
namespace {

// Only the first line counts, cut at 255 bytes. The file can be empty for a moment while the lock
// is taken: a new holder locks first and writes its name after.
std::string ReadHolder(int fd) {
    char buffer[256];
    const ssize_t size = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (size <= 0) return "неизвестная программа";
    std::string text(buffer, static_cast<size_t>(size));
    if (const size_t end = text.find('\n'); end != std::string::npos) text.resize(end);
    return text.empty() ? "неизвестная программа" : text;
}

}  // namespace

StationLock::StationLock(const std::filesystem::path& dataFolder, const std::string& program,
                         std::chrono::milliseconds wait) {
    std::error_code ec;
    std::filesystem::create_directories(dataFolder, ec);
    fd_ = ::open((dataFolder / kStationLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // The lock is tried before the clock is looked at, so a wait of zero still gives one try.
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = std::strerror(errno);
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            holder_ = ReadHolder(fd_);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    held_ = true;
    const std::string text = program + ", процесс " + std::to_string(::getpid()) + ", с " + LocalTimeText(std::time(nullptr), "%Y-%m-%d %H:%M:%S") + "\n";
    // Who holds it is a courtesy for the next writer: a failure to say so leaves the lock held.
    if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, text.data(), text.size(), 0);
}

StationLock::~StationLock() {
    if (fd_ < 0) return;
    // Only the holder empties the file, and it does so before unlocking: afterwards the text could
    // be the next holder's.
    if (held_) {
        (void)!::ftruncate(fd_, 0);
        ::flock(fd_, LOCK_UN);
    }
    ::close(fd_);
}

std::string StationLock::RefusalText(const std::filesystem::path& station) const {
    if (!error_.empty())
        return "Не удалось открыть " + (DataFolder(station) / kStationLockFile).string() + ": " + error_;
    return "Станцию " + station.string() + " сейчас изменяет другая программа (" + holder_ +
           "). Повторите, когда она закончит.";
}

}  // namespace kestal
