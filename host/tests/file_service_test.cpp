#include "file_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base64.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace sv::host {
namespace {

using test::call;
using test::readText;
using test::TempDir;
using test::writeText;

class FileService : public ::testing::Test {
  protected:
    void SetUp() override {
        dirs = AppDirs::fromEnvironment({{"HOME", tmp.path().string()}});
        registerFileCommands(router, dirs);
    }
    std::vector<std::string> namesIn(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    TempDir tmp;
    AppDirs dirs;
    CommandRouter router;
};

TEST_F(FileService, ReadingAMissingFileRejectsAndCreatesNothing) {
    const auto result =
        call(router, "fs_read_file", {{"base", "config"}, {"path", "storvane.sqlite"}});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "No such file or directory");
    EXPECT_FALSE(fs::exists(dirs.config / "storvane.sqlite"));
    EXPECT_FALSE(fs::exists(dirs.config));
}

TEST_F(FileService, WriteCreatesTheConfigDirectoryAndReadsBackTheSameBytes) {
    const std::string bytes("SQLite format 3\0\x01\xff\xfe", 20);
    const auto written =
        call(router, "fs_write_file",
             {{"base", "config"}, {"path", "storvane.sqlite"}, {"data", base64Encode(bytes)}});
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_TRUE(written.value.is_null());
    EXPECT_EQ(fs::status(dirs.config).permissions() & fs::perms::all, fs::perms::owner_all);

    const auto read =
        call(router, "fs_read_file", {{"base", "config"}, {"path", "storvane.sqlite"}});
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(base64Decode(read.value.get<std::string>()), bytes);
}

TEST_F(FileService, AtomicWriteReplacesTheContentAndLeavesNoTempFile) {
    const fs::path file = dirs.config / "storvane.sqlite";
    writeText(file, std::string(4096, 'o'));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    writeFileAtomic(file, "new image");

    EXPECT_EQ(readText(file), "new image");
    EXPECT_EQ(namesIn(dirs.config), std::vector<std::string>{"storvane.sqlite"});
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A new file renamed over the old one, not the old one rewritten in place.
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
}

TEST_F(FileService, FailedWriteRejectsWithTheSystemTextAndKeepsNothingAside) {
    // A directory where the file should be: the rename cannot replace it.
    writeText(dirs.config / "storvane.sqlite" / "inside", "x");
    const auto result =
        call(router, "fs_write_file",
             {{"base", "config"}, {"path", "storvane.sqlite"}, {"data", base64Encode("image")}});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Is a directory");
    EXPECT_EQ(namesIn(dirs.config), std::vector<std::string>{"storvane.sqlite"});
}

TEST_F(FileService, FailedWriteInAReadOnlyDirectory) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    fs::create_directories(dirs.config);
    fs::permissions(dirs.config, fs::perms::owner_read | fs::perms::owner_exec);
    const auto result =
        call(router, "fs_write_file",
             {{"base", "config"}, {"path", "storvane.sqlite"}, {"data", base64Encode("image")}});
    fs::permissions(dirs.config, fs::perms::owner_all);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Permission denied");
}

TEST_F(FileService, WritesAreRefusedOutsideConfigAndForBadArguments) {
    struct Case {
        json args;
        const char* error;
    };
    const Case cases[] = {
        {{{"base", "data"}, {"path", "x"}, {"data", "eA=="}},
         "Writing is allowed only under config"},
        {{{"base", "cache"}, {"path", "x"}, {"data", "eA=="}},
         "Writing is allowed only under config"},
        {{{"base", "config"}, {"path", "../x"}, {"data", "eA=="}}, "Path not allowed"},
        {{{"base", "config"}, {"path", "/tmp/x"}, {"data", "eA=="}}, "Path not allowed"},
        {{{"base", "config"}, {"path", "x"}, {"data", "not base64!"}},
         "Argument data is not valid Base64"},
        {{{"base", "config"}, {"path", "x"}}, "Argument data must be Base64 text"},
        {{{"base", "config"}, {"data", "eA=="}}, "Missing argument: path"},
        {{{"path", "x"}, {"data", "eA=="}}, "Missing argument: base"},
        {{{"base", "home"}, {"path", "x"}, {"data", "eA=="}}, "Unknown base directory: home"},
        {{{"base", "config"}, {"path", 7}, {"data", "eA=="}}, "Argument path must be a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        const auto result = call(router, "fs_write_file", c.args);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
    }
    EXPECT_FALSE(fs::exists(dirs.data / "x"));
    EXPECT_FALSE(fs::exists(dirs.config / "x"));
}

TEST_F(FileService, ReadingCommandsStayInsideEveryBase) {
    writeText(dirs.data / "notes.txt", "नमस्ते");
    writeText(dirs.cache / "sub" / "a.bin", "a");
    writeText(dirs.log / "host.log", "log");
    fs::create_directories(dirs.cache / "sub" / "zdir");

    auto text = call(router, "fs_read_text_file", {{"base", "data"}, {"path", "notes.txt"}});
    ASSERT_TRUE(text.ok) << text.error;
    EXPECT_EQ(text.value, "नमस्ते");
    writeText(dirs.data / "list.txt", "one\r\ntwo\n\nfour\n");
    auto lines = call(router, "fs_read_text_file",
                      {{"base", "data"}, {"path", "list.txt"}, {"lines", true}});
    ASSERT_TRUE(lines.ok) << lines.error;
    EXPECT_EQ(lines.value, json::parse(R"(["one","two","","four"])"));

    auto listing = call(router, "fs_read_dir", {{"base", "cache"}, {"path", "sub"}});
    ASSERT_TRUE(listing.ok) << listing.error;
    EXPECT_EQ(listing.value,
              json::parse(R"([{"name":"a.bin","isDir":false},{"name":"zdir","isDir":true}])"));

    EXPECT_EQ(call(router, "fs_exists", {{"base", "log"}, {"path", "host.log"}}).value, true);
    EXPECT_EQ(call(router, "fs_exists", {{"base", "log"}, {"path", "other.log"}}).value, false);

    auto made = call(router, "fs_mkdir", {{"base", "data"}, {"path", "images/2024"}});
    ASSERT_TRUE(made.ok) << made.error;
    EXPECT_TRUE(fs::is_directory(dirs.data / "images" / "2024"));

    auto resolved = call(router, "path_resolve", {{"base", "config"}, {"path", "storvane.sqlite"}});
    EXPECT_EQ(resolved.value, (dirs.config / "storvane.sqlite").string());

    for (const char* command : {"fs_read_file", "fs_read_text_file", "fs_exists", "fs_read_dir",
                                "fs_mkdir", "path_resolve"}) {
        SCOPED_TRACE(command);
        const auto refused = call(router, command, {{"base", "data"}, {"path", "../../../../etc"}});
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, "Path not allowed");
    }
}

TEST(Base64, RoundTripsAndRejectsMalformedText) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xff\x10", 3), "AP8Q"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(plain), encoded);
        EXPECT_EQ(base64Decode(encoded), plain);
    }
    for (const char* bad : {"Zg=", "Zg==Zg==", "Z===", "Zm9v\n", "Zm9*", "=Zm9"})
        EXPECT_EQ(base64Decode(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace sv::host
