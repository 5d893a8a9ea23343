// open_print_html: the interface's receipt or label document, defused, given a script that opens
// the print dialog, and handed to the desktop's opener through a file in a private directory.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "bridge.h"

namespace sv::host {

inline constexpr std::string_view kPrintScript =
    "<script>window.onload = function() { setTimeout(function() { window.print(); }, 300); "
    "};</script>";
inline constexpr std::string_view kPrintFileName = "sv_print_label.html";

// The seven replacements, then the print script before every "</body>" (or at the end).
std::string preparePrintDocument(std::string html);

// Lossy UTF-8: invalid sequences become U+FFFD.
std::string utf8Lossy(std::string_view bytes);

// Per user and private, never a shared name in /tmp: $XDG_RUNTIME_DIR/com.storvane.pos when the
// session has a runtime directory, else ${TMPDIR:-/tmp}/storvane-<uid>.
std::filesystem::path defaultPrintDirectory();

// Creates the directory with mode 0700, or accepts an existing one only if it is a real
// directory (not a symlink) owned by this user; loose permissions are tightened.
// Throws std::runtime_error with the reason otherwise.
void ensurePrivateDirectory(const std::filesystem::path& dir);

struct PrintOptions {
    std::filesystem::path directory = defaultPrintDirectory();
    std::string opener = "xdg-open";  // looked up on PATH
    std::chrono::milliseconds waitBeforeDelete{5000};
    // Receives the "[open_print_html] ..." line; standard error when empty.
    std::function<void(const std::string&)> errorLine;
};

// One whole call after the argument check: write, open, wait, delete. Returns the error text
// of a failure, nothing on success (an opener that fails is reported but is not a failure).
std::optional<std::string> runPrintJob(const std::string& html, const PrintOptions& options);

// Runs jobs on one thread, one at a time, in the order they were submitted; each answer is
// handed to `post`, which delivers it on the window's thread.
class PrintWorker {
  public:
    using Done = std::function<void(std::optional<std::string> error)>;
    using Post = std::function<void(std::function<void()>)>;

    PrintWorker(PrintOptions options, Post post);
    ~PrintWorker();  // finishes the job in hand; jobs still queued are dropped
    PrintWorker(const PrintWorker&) = delete;
    PrintWorker& operator=(const PrintWorker&) = delete;

    void submit(std::string html, Done done);

  private:
    void run();

    PrintOptions options_;
    Post post_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::string, Done>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

// open_print_html {html}: a missing or non-string `html` is refused before anything runs.
void registerPrintCommand(CommandRouter& router, PrintWorker& worker);

}  // namespace sv::host
