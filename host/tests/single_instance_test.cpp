// One running copy per configuration folder: the lock, and a later copy asking the running one to
// show its window.
#include "single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace sv::host {
namespace {

using test::TempDir;

// The lock is per folder and per holder: a second holder is refused until the first lets go,
// another folder is free, and a folder that does not exist yet is made.
TEST(HostSingleInstance, OneHolderPerFolder) {
    TempDir tmp;
    const fs::path config = tmp.path() / "config" / "com.storvane.pos";
    auto first = InstanceLock::acquire(config);
    ASSERT_TRUE(first) << "a fresh folder is free";
    EXPECT_TRUE(fs::is_directory(config));
    EXPECT_TRUE(fs::exists(config / kLockFileName));
    EXPECT_GE(first->listener(), 0);
    EXPECT_FALSE(InstanceLock::acquire(config)) << "the folder is held";
    EXPECT_TRUE(InstanceLock::acquire(tmp.path() / "elsewhere")) << "another folder is its own";
    first.reset();
    EXPECT_FALSE(fs::exists(config / kSocketFileName)) << "the socket goes with its copy";
    EXPECT_TRUE(InstanceLock::acquire(config)) << "free again once the holder has gone";
}

// A lock held by another process (as a second launch meets it) counts, and ends with it.
TEST(HostSingleInstance, AnotherProcessHoldsTheFolderUntilItEnds) {
    TempDir tmp;
    const fs::path config = tmp.path() / "cfg";
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(release[1]);  // else its own copy keeps the pipe open
        auto held = InstanceLock::acquire(config);
        const char ok = held ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        char wait;
        (void)!::read(release[0], &wait, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    EXPECT_FALSE(InstanceLock::acquire(config));
    ::close(release[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(InstanceLock::acquire(config)) << "a copy that ended holds nothing";
    for (int fd : {ready[0], ready[1], release[0]}) ::close(fd);
}

// A later copy is answered once the running copy has shown its window; without a running copy
// that answers, the later copy hears nothing and says so.
TEST(HostSingleInstance, ALaterCopyReachesTheRunningOne) {
    TempDir tmp;
    const fs::path config = tmp.path() / "cfg";
    auto running = InstanceLock::acquire(config);
    ASSERT_TRUE(running);
    EXPECT_FALSE(running->answerOne([] {})) << "nobody waiting: nothing to answer";

    std::atomic<int> shown{0};
    std::atomic<bool> stop{false};
    std::thread loop([&] {
        while (!stop) {
            if (!running->answerOne([&] { ++shown; })) std::this_thread::sleep_for(5ms);
        }
    });
    EXPECT_TRUE(showRunningCopy(config, 5s));
    EXPECT_TRUE(showRunningCopy(config, 5s));
    stop = true;
    loop.join();
    EXPECT_EQ(shown.load(), 2);

    // Running but not answering (its loop is stuck): the later copy gives up in time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(showRunningCopy(config, 200ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

    running.reset();
    EXPECT_FALSE(showRunningCopy(config, 1s)) << "no copy runs";
    EXPECT_FALSE(showRunningCopy(tmp.path() / "never-made", 1s));
}

// A copy that crashed leaves its socket behind; the next one replaces it, and a stranger that
// connects and says something else is not answered and does not show the window.
TEST(HostSingleInstance, ALeftoverSocketIsReplacedAndOnlyTheRequestIsAnswered) {
    TempDir tmp;
    const fs::path config = tmp.path() / "cfg";
    fs::create_directories(config);
    {
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (config / kSocketFileName).string();
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(stale);  // the file stays, nobody listens
    }
    auto running = InstanceLock::acquire(config);
    ASSERT_TRUE(running);
    ASSERT_GE(running->listener(), 0) << "the leftover socket is replaced";

    const int stranger = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (config / kSocketFileName).string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::connect(stranger, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::write(stranger, "quit\n", 5), 5);
    bool shown = false;
    EXPECT_TRUE(running->answerOne([&] { shown = true; }));
    EXPECT_FALSE(shown);
    char buffer[8];
    EXPECT_EQ(::read(stranger, buffer, sizeof buffer), 0) << "closed without an answer";
    ::close(stranger);
}

}  // namespace
}  // namespace sv::host
