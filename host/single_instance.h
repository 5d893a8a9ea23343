// One running copy per configuration folder. The first copy holds an exclusive lock on
// storvane.lock there for as long as it runs, and listens on storvane.sock beside it; a later
// copy on the same folder asks it to bring its window to the front and leaves.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace sv::host {

inline constexpr std::string_view kLockFileName = "storvane.lock";
inline constexpr std::string_view kSocketFileName = "storvane.sock";
inline constexpr std::string_view kAlreadyRunning = "Storvane is already running.";

// The lock and the listening socket of the running copy; both go when it is destroyed.
class InstanceLock {
  public:
    // Creates the folder when missing and takes the lock without waiting. Null when another
    // copy holds it. Throws std::runtime_error when the folder or the lock file cannot be made.
    static std::unique_ptr<InstanceLock> acquire(const std::filesystem::path& configDir);

    InstanceLock(InstanceLock&&) = delete;
    InstanceLock& operator=(InstanceLock&&) = delete;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // The socket later copies reach this one on (non-blocking, listening); -1 when it could
    // not be made, in which case later copies report that this one is running.
    int listener() const { return listener_; }

    // Accepts one waiting copy, if any, and answers it after `present` has run. False when
    // nobody was waiting.
    bool answerOne(const std::function<void()>& present) const;

  private:
    InstanceLock(int lockFd, int dirFd, int listener)
        : lockFd_(lockFd), dirFd_(dirFd), listener_(listener) {}
    int lockFd_ = -1;
    int dirFd_ = -1;
    int listener_ = -1;
};

// Asks the copy holding the lock of `configDir` to show its window. True once it answered
// within `wait`; false when it cannot be reached (no socket, refused, no answer in time).
bool showRunningCopy(const std::filesystem::path& configDir, std::chrono::milliseconds wait);

}  // namespace sv::host
