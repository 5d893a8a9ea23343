#include <gtest/gtest.h>

#include "app_dirs.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace sv::host {
namespace {

using test::TempDir;
using test::writeText;

TEST(AppDirs, FollowTheXdgVariablesAndFallBackToHome) {
    const auto fromHome = AppDirs::fromEnvironment({{"HOME", "/home/asha"}});
    EXPECT_EQ(fromHome.config, "/home/asha/.config/com.storvane.pos");
    EXPECT_EQ(fromHome.data, "/home/asha/.local/share/com.storvane.pos");
    EXPECT_EQ(fromHome.cache, "/home/asha/.cache/com.storvane.pos");
    EXPECT_EQ(fromHome.log, "/home/asha/.local/share/com.storvane.pos/logs");

    const auto fromXdg = AppDirs::fromEnvironment({{"HOME", "/home/asha"},
                                                   {"XDG_CONFIG_HOME", "/srv/conf/"},
                                                   {"XDG_DATA_HOME", "relative/ignored"},
                                                   {"XDG_CACHE_HOME", "/var/cache/asha"}});
    EXPECT_EQ(fromXdg.config, "/srv/conf/com.storvane.pos");
    EXPECT_EQ(fromXdg.data, "/home/asha/.local/share/com.storvane.pos");
    EXPECT_EQ(fromXdg.cache, "/var/cache/asha/com.storvane.pos");

    EXPECT_THROW(AppDirs::fromEnvironment({}), std::runtime_error);
}

TEST(AppDirs, BaseNames) {
    EXPECT_EQ(parseBaseDir("config"), BaseDir::Config);
    EXPECT_EQ(parseBaseDir("data"), BaseDir::Data);
    EXPECT_EQ(parseBaseDir("cache"), BaseDir::Cache);
    EXPECT_EQ(parseBaseDir("log"), BaseDir::Log);
    EXPECT_THROW(parseBaseDir("home"), CommandError);
    EXPECT_THROW(parseBaseDir(""), CommandError);
}

class Confinement : public ::testing::Test {
  protected:
    void SetUp() override {
        base = tmp.path() / "config" / "com.storvane.pos";
        outside = tmp.path() / "outside";
        writeText(base / "storvane.sqlite", "db");
        writeText(outside / "secret.txt", "secret");
        fs::create_directories(base / "nested");
        fs::create_symlink(outside, base / "link-out");
        fs::create_symlink(outside / "secret.txt", base / "file-link-out");
        fs::create_symlink(base / "nested", base / "link-in");
        fs::create_symlink(tmp.path() / "missing", base / "dangling");
    }
    TempDir tmp;
    fs::path base;
    fs::path outside;
};

TEST_F(Confinement, RefusesEveryWayOut) {
    const std::string cases[] = {
        "..",
        "../outside/secret.txt",
        "nested/../../outside/secret.txt",
        "nested/..",  // any ".." is refused, even one that would stay inside
        "link-out",
        "link-out/secret.txt",
        "link-out/new/deeper.txt",  // not there yet, but would be created outside
        "file-link-out",
        "dangling",
        "/etc/passwd",
        (outside / "secret.txt").string(),
        tmp.path().string(),
        std::string("storvane.sqlite\0/x", 18),
    };
    for (const auto& path : cases) {
        SCOPED_TRACE(path);
        try {
            confinedPath(base, path);
            ADD_FAILURE() << "allowed";
        } catch (const CommandError& e) {
            EXPECT_STREQ(e.what(), "Path not allowed");
        }
    }
}

TEST_F(Confinement, AllowsPathsInsideTheBase) {
    const std::pair<std::string, fs::path> cases[] = {
        {"storvane.sqlite", base / "storvane.sqlite"},
        {"nested/deeper/new.txt", base / "nested/deeper/new.txt"},
        {"./nested//x", base / "nested/x"},
        {"link-in/x", base / "link-in/x"},  // a symlink that stays inside
        {"", base},
        {"nested/", base / "nested"},
        {(base / "storvane.sqlite").string(), base / "storvane.sqlite"},
        {"a..b", base / "a..b"},  // dots inside a name are not a parent step
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(confinedPath(base, path), expected);
    }
}

TEST_F(Confinement, BaseThatDoesNotExistYetStillConfines) {
    const fs::path fresh = tmp.path() / "fresh" / "com.storvane.pos";
    EXPECT_EQ(confinedPath(fresh, "storvane.sqlite"), fresh / "storvane.sqlite");
    EXPECT_THROW(confinedPath(fresh, "../x"), CommandError);
}

TEST_F(Confinement, BaseReachedThroughASymlinkIsItsOwnInside) {
    const fs::path alias = tmp.path() / "alias";
    fs::create_symlink(base, alias);
    EXPECT_EQ(confinedPath(alias, "nested/x"), alias / "nested/x");
    EXPECT_THROW(confinedPath(alias, "link-out/secret.txt"), CommandError);
}

}  // namespace
}  // namespace sv::host
