#include "single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace sv::host {
namespace {

constexpr std::string_view kShowRequest = "show\n";
constexpr std::string_view kShownAnswer = "shown\n";

// The socket's address through the folder's descriptor: short whatever the folder's path is
// (a socket path has room for 107 bytes only).
bool socketAddress(int dirFd, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    const std::string path =
        "/proc/self/fd/" + std::to_string(dirFd) + "/" + std::string(kSocketFileName);
    if (path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

int openDirectory(const fs::path& dir) {
    return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Waits until `fd` is ready for `events` or `deadline` passes.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// Reads until `expected` arrived whole, or the time is up, or the peer goes.
bool readExactly(int fd, std::string_view expected,
                 std::chrono::steady_clock::time_point deadline) {
    std::string got;
    while (got.size() < expected.size()) {
        if (!waitFor(fd, POLLIN, deadline)) return false;
        char buffer[16];
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, expected.size() - got.size()));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got == expected;
}

bool writeAll(int fd, std::string_view text, std::chrono::steady_clock::time_point deadline) {
    while (!text.empty()) {
        if (!waitFor(fd, POLLOUT, deadline)) return false;
        const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int listenOn(int dirFd) {
    sockaddr_un address{};
    if (!socketAddress(dirFd, &address)) return -1;
    // Left by a copy that did not end cleanly; the lock says no running copy owns it.
    ::unlinkat(dirFd, std::string(kSocketFileName).c_str(), 0);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::acquire(const fs::path& configDir) {
    std::error_code ec;
    fs::create_directories(configDir, ec);
    if (ec) throw std::runtime_error("cannot create " + configDir.string() + ": " + ec.message());
    const int dirFd = openDirectory(configDir);
    if (dirFd < 0)
        throw std::runtime_error("cannot open " + configDir.string() + ": " + std::strerror(errno));
    const int lockFd =
        ::openat(dirFd, std::string(kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) {
        const std::string why = std::strerror(errno);
        ::close(dirFd);
        throw std::runtime_error("cannot open the lock file: " + why);
    }
    int rc;
    do {
        rc = ::flock(lockFd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(lockFd);
        ::close(dirFd);
        if (error == EWOULDBLOCK) return nullptr;
        throw std::runtime_error(std::string("cannot lock the configuration folder: ") +
                                 std::strerror(error));
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(lockFd, dirFd, listenOn(dirFd)));
}

InstanceLock::~InstanceLock() {
    // The socket goes while the lock is still held, so it never removes a successor's.
    if (listener_ >= 0) {
        ::unlinkat(dirFd_, std::string(kSocketFileName).c_str(), 0);
        ::close(listener_);
    }
    if (lockFd_ >= 0) ::close(lockFd_);
    if (dirFd_ >= 0) ::close(dirFd_);
}

bool InstanceLock::answerOne(const std::function<void()>& present) const {
    if (listener_ < 0) return false;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return false;
    // A copy that connects sends its request at once; one that does not is not waited for long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    if (readExactly(fd, kShowRequest, deadline)) {
        present();
        writeAll(fd, kShownAnswer, deadline);
    }
    ::close(fd);
    return true;
}

bool showRunningCopy(const fs::path& configDir, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const int dirFd = openDirectory(configDir);
    if (dirFd < 0) return false;
    sockaddr_un address{};
    const int fd = socketAddress(dirFd, &address)
                       ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)
                       : -1;
    bool shown = false;
    if (fd >= 0) {
        int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        // A full backlog answers EAGAIN: the running copy is busy, which counts as unreachable.
        if (rc == 0 || errno == EINPROGRESS)
            shown = writeAll(fd, kShowRequest, deadline) && readExactly(fd, kShownAnswer, deadline);
        ::close(fd);
    }
    ::close(dirFd);
    return shown;
}

}  // namespace sv::host
