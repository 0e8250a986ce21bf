#pragma once
// One writer per station folder, held by the window for its whole run and by every command of
// kestal-cli that writes the station's files. The lock is an exclusive flock on the station's data
// folder itself: removing or replacing a file inside it (data/station.lock too) leaves the lock where it
// is, and the folder goes only with the station's files. The holder also locks
// data/station.lock, as earlier versions of the station lock that file alone, and writes into it who
// it is (program, process id, since when), so that a writer that finds the station taken can name it.
// A taker checks, once it holds both, that the folder and the file it locked are still the ones at
// their paths (a folder moved away, a file removed or replaced meanwhile), and takes them again if not.
// The system lets a lock go with its process: the lock of a program that died is free again at once,
// whatever the file still says.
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

    bool Held() const { return held_; }
    // The holder as the lock file names it: "kestal-cli, процесс 1234, с 2026-12-16 06:10:00"; empty
    // when the lock was taken, or could not be tried at all (then Error() says why).
    const std::string& Holder() const { return holder_; }
    const std::string& Error() const { return error_; }

    // For a holder that runs long, between pieces of its work. False when the data folder at its path
    // is no longer the one locked (moved away or replaced): the lock guards nothing there any more, and
    // the holder must stop writing. A removed or replaced data/station.lock costs the lock nothing; the
    // holder writes its note into the file at the path anew, so that the next writer can name it.
    bool Keep();

    // The sentence for the operator when the lock could not be taken.
    std::string RefusalText(const std::filesystem::path& station) const;

private:
    enum class Attempt { Taken, Busy, Replaced, Failed };
    Attempt TryTake();
    void WriteNote();
    void CloseAll();

    std::filesystem::path dataFolder_;
    std::filesystem::path file_;
    std::string note_;
    int folderFd_ = -1;
    int fileFd_ = -1;
    bool held_ = false;
    std::string holder_;
    std::string error_;
};

inline constexpr const char* kStationLockFile = "station.lock";
// How long a writer waits for the holder: a poll of a small station, or the end of a command.
inline constexpr std::chrono::milliseconds kWriterWait{3000};

}  // namespace kestal
