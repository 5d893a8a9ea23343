/*
 * Drives a CommandRouter with JSON calls and checks the result it gives back: an ok flag with
 * either a value or an error text. Two tests build the whole application context over a temporary
 * HOME, so the handlers the host itself registers are in place; the others start from a bare
 * router and add a handler of their own. The router knows a fixed list of command names, and both
 * registering and calling are held to it. Failures inside a call come back as error text, while a
 * wrong registration throws std::logic_error.
 */
#include "bridge.h"

#include <gtest/gtest.h>

#include "context.h"
#include "file_service.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace sv::host {
// Declared outside the unnamed namespace so that it keeps external linkage; inside it, this would
// name a different function local to these tests.
ResourceTable fixtureResources();

namespace {

using test::call;
using test::TempDir;
using test::writeText;

TEST(Bridge, UnlistedCommandIsRefusedAndChangesNothing) {
    TempDir tmp;
    auto context = buildAppContext(fixtureResources(),
                                   AppDirs::fromEnvironment({{"HOME", tmp.path().string()}}));
    const fs::path file = context->dirs.config / "storvane.sqlite";
    writeText(file, "image");
    // The last three names show that matching is exact: an empty name, another letter case and a
    // trailing space are each refused like an unknown command.
    for (const char* command : {"fs_remove", "fs_rename", "shell_open", "fs_write_text_file", "",
                                "APP_INFO", "app_info "}) {
        SCOPED_TRACE(command);
        const auto result =
            call(context->router, command, {{"base", "config"}, {"path", "storvane.sqlite"}});
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, std::string("Command not allowed: ") + command);
    }
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(test::readText(file), "image");
}

TEST(Bridge, HandlersCanOnlyBeGivenToListedCommands) {
    CommandRouter router;
    EXPECT_THROW(router.addSync("fs_remove", [](const json&) -> json { return nullptr; }),
                 std::logic_error);
    // The first registration of a listed name succeeds, so the throw below can only come from the
    // name being taken.
    router.addSync("app_info", [](const json&) -> json { return 1; });
    EXPECT_THROW(router.addSync("app_info", [](const json&) -> json { return 2; }),
                 std::logic_error);
}

TEST(Bridge, ArgumentsMustBeAnObject) {
    CommandRouter router;
    // The handler overwrites this marker, so finding it unchanged after the loop proves that no
    // malformed call got as far as the handler.
    json seen = "never called";
    router.addSync("window_title", [&](const json& args) -> json {
        seen = args;
        return "Storvane";
    });
    const std::pair<json, const char*> cases[] = {
        {json::array({1}), "Arguments must be an object"},
        {"text", "Arguments must be an object"},
        {5, "Arguments must be an object"},
    };
    for (const auto& [args, error] : cases) {
        const auto result = call(router, "window_title", args);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, error);
    }
    EXPECT_EQ(seen, "never called");
    // Null counts as no arguments: the call succeeds and the handler receives an empty object.
    EXPECT_EQ(call(router, "window_title", nullptr).value, "Storvane");
    EXPECT_EQ(seen, json::object());
}

TEST(Bridge, AHandlerFailureBecomesTheCallsErrorText) {
    CommandRouter router;
    router.addSync("app_info", [](const json&) -> json { throw CommandError("Disk on fire"); });
    const auto result = call(router, "app_info");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Disk on fire");
}

TEST(Bridge, AppInfoAndTheCommandsLeftToTheWindow) {
    TempDir tmp;
    auto context = buildAppContext(fixtureResources(),
                                   AppDirs::fromEnvironment({{"HOME", tmp.path().string()}}));
    EXPECT_EQ(
        call(context->router, "app_info").value,
        json::parse(R"({"name":"Storvane","version":"1.0.0","identifier":"com.storvane.pos"})"));
    // What only the running window can answer is registered there; the host refuses to start
    // while any listed command lacks a handler.
    EXPECT_EQ(
        context->router.unhandled(),
        (std::vector<std::string>{"window_title", "window_size", "dialog_message", "dialog_open",
                                  "dialog_save", "file_save_as", "db_backup_save",
                                  "db_restore_choose", "db_backup_keep", "open_print_html"}));
}

}  // namespace
}  // namespace sv::host
