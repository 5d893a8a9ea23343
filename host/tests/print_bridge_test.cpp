#include "print_bridge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>

#include "test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace sv::host {
namespace {

using test::readText;
using test::ScopedEnv;
using test::TempDir;
using test::writeText;

const std::string kScript(kPrintScript);

TEST(PrintDocument, DisarmsExactMarkupMatchesAndInsertsThePrintScript) {
    struct Case {
        std::string html;
        std::string expected;
    };
    const Case cases[] = {
        {"<body><script>alert(1)</script></body>",
         "<body>&lt;script>alert(1)&lt;/script>" + kScript + "</body>"},
        {"<img src=x onerror=alert(1)></body>",
         "<img src=x data-onerror-disabled=alert(1)>" + kScript + "</body>"},
        {"<b onclick=\"go()\">", "<b data-onclick-disabled=\"go()\">" + kScript},
        {"<b onmouseover='x'>", "<b data-onmouseover-disabled='x'>" + kScript},
        {"<body onload=\"f()\">", "<body data-onload-disabled=\"f()\">" + kScript},
        {"<a href=\"javascript:void(0)\">", "<a href=\"javascript&#58;void(0)\">" + kScript},
        // Exact, case-sensitive matches only.
        {"<b ONCLICK=\"go()\">", "<b ONCLICK=\"go()\">" + kScript},
        {"<b\tonclick=\"go()\">", "<b\tonclick=\"go()\">" + kScript},
        {"<SCRIPT>x</SCRIPT>", "<SCRIPT>x</SCRIPT>" + kScript},
        {"<a href=JavaScript:x>", "<a href=JavaScript:x>" + kScript},
        // Every "</body>" gets the script; none means it goes at the end.
        {"<body>a</body><body>b</body>",
         "<body>a" + kScript + "</body><body>b" + kScript + "</body>"},
        {"<p>receipt</p>", "<p>receipt</p>" + kScript},
        {"<p>x</BODY>", "<p>x</BODY>" + kScript},
        {"", kScript},
        // Every occurrence, not just the first.
        {"<script><script> onclick= onclick=",
         "&lt;script>&lt;script> data-onclick-disabled= data-onclick-disabled=" + kScript},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(preparePrintDocument(c.html), c.expected);
    }
}

TEST(PrintDocument, StderrIsReadAsUtf8WithInvalidBytesReplaced) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"₹ ok", "₹ ok"},
        {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(utf8Lossy(in), out);
}

TEST(PrintDirectory, PrivatePerUserLocation) {
    const std::string uid = std::to_string(::geteuid());
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1000");
        EXPECT_EQ(defaultPrintDirectory(), "/run/user/1000/com.storvane.pos");
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    {
        ScopedEnv tmp("TMPDIR", "/var/tmp/shop");
        EXPECT_EQ(defaultPrintDirectory(), "/var/tmp/shop/storvane-" + uid);
    }
    ScopedEnv noTmp("TMPDIR", "");
    EXPECT_EQ(defaultPrintDirectory(), "/tmp/storvane-" + uid);
}

TEST(PrintDirectory, CreatedPrivateAndNeverThroughASymlink) {
    TempDir tmp;
    const fs::path fresh = tmp.path() / "fresh";
    ensurePrivateDirectory(fresh);
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms::owner_all);

    const fs::path loose = tmp.path() / "loose";
    fs::create_directory(loose);
    fs::permissions(loose, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    ensurePrivateDirectory(loose);
    EXPECT_EQ(fs::status(loose).permissions() & fs::perms::all, fs::perms::owner_all);

    fs::create_symlink(fresh, tmp.path() / "link");
    EXPECT_THROW(ensurePrivateDirectory(tmp.path() / "link"), std::runtime_error);
    writeText(tmp.path() / "file", "x");
    EXPECT_THROW(ensurePrivateDirectory(tmp.path() / "file"), std::runtime_error);
}

// A fake desktop opener on PATH, written for each test.
class PrintJob : public ::testing::Test {
  protected:
    void SetUp() override {
        bin = tmp.path() / "bin";
        out = tmp.path() / "out";
        fs::create_directories(bin);
        fs::create_directories(out);
        options.directory = tmp.path() / "print";
        options.waitBeforeDelete = 0ms;
        options.errorLine = [this](const std::string& line) { errorLines.push_back(line); };
        path.emplace("PATH", bin.string() + ":/usr/bin:/bin");
    }
    void opener(const std::string& body) {
        const fs::path script = bin / "xdg-open";
        writeText(script, "#!/bin/sh\nOUT='" + out.string() + "'\n" + body + "\n");
        fs::permissions(script, fs::perms::owner_all);
    }
    fs::path printFile() const { return options.directory / "sv_print_label.html"; }

    TempDir tmp;
    fs::path bin, out;
    PrintOptions options;
    std::vector<std::string> errorLines;
    std::optional<ScopedEnv> path;
};

TEST_F(PrintJob, OpenerGetsTheDefusedDocumentWhichIsGoneFiveSecondsAfterItExits) {
    opener(R"(cp "$1" "$OUT/copied.html"
printf '%s' "$1" > "$OUT/argument"
date +%s%N > "$OUT/exited-at")");
    options.waitBeforeDelete = 5000ms;
    const std::string html =
        "<body><script>steal()</script><a href=\"javascript:x\">Bill</a></body>";

    auto job = std::async(std::launch::async, [&] { return runPrintJob(html, options); });

    const auto bound = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists(out / "exited-at") && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(out / "exited-at")) << "opener never ran";
    EXPECT_TRUE(fs::exists(printFile())) << "deleted before the opened program could read it";
    while (fs::exists(printFile()) && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(10ms);
    const auto goneAt = std::chrono::system_clock::now();
    ASSERT_FALSE(fs::exists(printFile())) << "print file still there";

    const auto exitedAt = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(std::stoll(readText(out / "exited-at")))));
    EXPECT_GE(goneAt - exitedAt, 5s);
    EXPECT_EQ(job.get(), std::nullopt);
    EXPECT_EQ(readText(out / "copied.html"), preparePrintDocument(html));
    EXPECT_EQ(readText(out / "argument"), printFile().string());
    EXPECT_EQ(fs::status(options.directory).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(errorLines.empty());
}

TEST_F(PrintJob, FailingOpenerIsReportedOnStderrButTheCallSucceeds) {
    opener("printf 'no browser \\377 found' >&2\necho ignored stdout\nexit 3");
    EXPECT_EQ(runPrintJob("<p>x</p>", options), std::nullopt);
    EXPECT_EQ(errorLines, std::vector<std::string>{
                              "[open_print_html] Browser process exited with error: no browser "
                              "\xEF\xBF\xBD found\n"});
    EXPECT_FALSE(fs::exists(printFile()));
}

TEST_F(PrintJob, MissingOpenerFailsWithTheSystemTextAndLeavesTheFile) {
    options.opener = "xdg-open-not-installed";
    const auto error = runPrintJob("<p>x</p>", options);
    EXPECT_EQ(error, "Failed to start xdg-open-not-installed: No such file or directory");
    EXPECT_EQ(readText(printFile()), preparePrintDocument("<p>x</p>"));
}

TEST_F(PrintJob, UnwritableFileFailsWithoutStartingTheOpener) {
    opener("touch \"$OUT/started\"");
    // A planted symlink must not redirect the write to another file.
    const fs::path victim = tmp.path() / "victim.txt";
    writeText(victim, "keep me");
    ensurePrivateDirectory(options.directory);
    fs::create_symlink(victim, printFile());
    EXPECT_EQ(runPrintJob("<p>x</p>", options), "Too many levels of symbolic links");
    EXPECT_EQ(readText(victim), "keep me");
    EXPECT_FALSE(fs::exists(out / "started"));

    // A print directory that is a symlink is refused before anything is written.
    options.directory = tmp.path() / "print-link";
    fs::create_symlink(tmp.path(), options.directory);
    const auto error = runPrintJob("<p>x</p>", options);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "Print directory is not a private directory: " + options.directory.string());
    EXPECT_FALSE(fs::exists(out / "started"));
}

TEST_F(PrintJob, CallsRunOneAtATimeInArrivalOrderAndAnswerThroughThePost) {
    // The lock directory shows any overlap; the sleep gives one a chance to happen.
    opener(R"(mkdir "$OUT/lock" 2>/dev/null || echo overlap >> "$OUT/log"
head -c 5 "$1" >> "$OUT/log"; echo >> "$OUT/log"
sleep 0.1
rmdir "$OUT/lock")");
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::function<void()>> posted;
    std::vector<std::string> answered;
    {
        PrintWorker worker(options, [&](std::function<void()> task) {
            std::lock_guard lock(mutex);
            posted.push_back(std::move(task));
            changed.notify_all();
        });
        CommandRouter router;
        registerPrintCommand(router, worker);
        for (int i = 1; i <= 4; ++i)
            router.dispatch(
                "open_print_html", {{"html", "job-" + std::to_string(i)}},
                [&answered, i](CommandResult r) {
                    answered.push_back(std::to_string(i) + (r.ok ? " ok" : " " + r.error));
                });
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return posted.size() == 4; }));
        // Nothing is answered until the window's thread runs what was posted.
        EXPECT_TRUE(answered.empty());
        for (auto& task : posted) task();
    }
    EXPECT_EQ(answered, (std::vector<std::string>{"1 ok", "2 ok", "3 ok", "4 ok"}));
    EXPECT_EQ(readText(out / "log"), "job-1\njob-2\njob-3\njob-4\n");
}

TEST_F(PrintJob, MissingOrNonStringHtmlIsRefusedBeforeAnythingRuns) {
    opener("touch \"$OUT/started\"");
    PrintWorker worker(options, [](std::function<void()> task) { task(); });
    CommandRouter router;
    registerPrintCommand(router, worker);
    const std::pair<json, std::string> cases[] = {
        {json::object(), "Missing argument: html"},
        {{{"html", nullptr}}, "Missing argument: html"},
        {{{"html", 42}}, "Argument html must be a string"},
        {{{"html", {{"body", "x"}}}}, "Argument html must be a string"},
        {{{"document", "<p>x</p>"}}, "Missing argument: html"},
    };
    for (const auto& [args, error] : cases) {
        SCOPED_TRACE(args.dump());
        const auto result = test::call(router, "open_print_html", args);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, error);
    }
    EXPECT_FALSE(fs::exists(out / "started"));
    EXPECT_FALSE(fs::exists(printFile()));
}

}  // namespace
}  // namespace sv::host
