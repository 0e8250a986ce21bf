#pragma once
// One writer per station folder: an exclusive lock (flock) on data/station.lock, held by the window
// for its whole run and by every command of kestal-cli that writes the station's files. The holder
// writes into the file who it is (program, process id, since when), so that a writer that finds the
// station taken can name it. The system lets a lock go with its process: the lock of a program that
// died is free again at once, whatever the file still says.
//
// Reading commands need no lock. The lock is advisory: it binds the station's own programs.
#include <chrono>
#include <filesystem>
#include <string>

namespace kestal {

class StationLock {
public:
    // Takes the lock of the station's data folder for `program`, waiting up to `wait` for a holder to
    // let it go. Held() tells whether it was taken; otherwise Holder() names who holds it.
    StationLock(const std::filesystem::path& dataFolder, const std::string& program, std::chrono::milliseconds wait);
    ~StationLock();
    StationLock(const StationLock&) = delete;
    StationLock& operator=(const StationLock&) = delete;

    bool Held() const { return fd_ >= 0 && held_; }
    // The holder as the lock file names it: "kestal-cli, процесс 1234, с 2026-12-16 06:10:00"; empty
    // when the lock was taken, or the file could not even be opened (then Error() says why).
    const std::string& Holder() const { return holder_; }
    const std::string& Error() const { return error_; }

    // The sentence for the operator when the lock could not be taken.
    std::string RefusalText(const std::filesystem::path& station) const;

private:
    int fd_ = -1;
    bool held_ = false;
    std::string holder_;
    std::string error_;
};

inline constexpr const char* kStationLockFile = "station.lock";
// How long a writer waits for the holder: a poll of a small station, or the end of a command.
inline constexpr std::chrono::milliseconds kWriterWait{3000};

}  // namespace kestal
