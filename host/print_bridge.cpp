/*
 * Prints an HTML document by rewriting it, saving it to a file and starting an external opener on
 * that file. The command handler only checks its argument and queues the job; a single worker
 * thread runs the job from start to end and passes the answer to the post callback. Because that
 * thread takes one job at a time, jobs can share one file name. Failing to write the file or start
 * the opener comes back as text, while an opener that exits badly is only logged.
 */
#include "print_bridge.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "app_config.h"

// POSIX leaves this declaration to the program; through it the opener receives the host's whole
// environment.
extern char** environ;

namespace fs = std::filesystem;

namespace sv::host {
namespace {

// Exact, case-sensitive, in this order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kReplacements{{
    {"<script", "&lt;script"},
    {"</script", "&lt;/script"},
    {" onerror=", " data-onerror-disabled="},
    {" onclick=", " data-onclick-disabled="},
    {" onmouseover=", " data-onmouseover-disabled="},
    {" onload=", " data-onload-disabled="},
    {"javascript:", "javascript&#58;"},
}};

// `find` must not be empty, or the loop would never advance. Inserted text is not searched again,
// so `with` may itself contain `find`, as the "</body>" replacement does.
void replaceAll(std::string& text, std::string_view find, std::string_view with) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(find, from)) != std::string::npos;
         from = at + find.size()) {
        out.append(text, from, at - from);
        out.append(with);
    }
    // Each match moves `from` past zero, so zero means there was no match and the text stays as it
    // is.
    if (from == 0) return;
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

std::string errnoText(int error) {
    return std::strerror(error);
}

// Owns both ends of a pipe, with -1 marking an end that is closed or not yet opened, so each early
// return in runOpener releases what is open.
struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
};

// Returns the error text, or nothing on success. O_NOFOLLOW makes the open fail if the name is a
// symlink; O_TRUNC lets a file left from an earlier job be reused.
std::optional<std::string> writePrintFile(const fs::path& file, const std::string& text) {
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errnoText(errno);
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            return errnoText(error);
        }
        // A write may take only part of the text; the loop goes on with the remainder.
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) return errnoText(errno);
    return std::nullopt;
}

struct OpenerOutcome {
    int status = 0;
    std::string stderrText;
};

// Collects output until the opener exits. A browser it starts may inherit the pipes and keep
// them open for as long as it runs, so end of file is not waited for once the opener is gone.
std::optional<std::string> runOpener(const std::string& opener, const fs::path& file,
                                     OpenerOutcome& outcome) {
    Pipe out, err;
    int fds[2];
    // Close-on-exec keeps these descriptors out of the opener; the dup2 actions below give it
    // copies on standard output and error that do stay open.
    if (::pipe2(fds, O_CLOEXEC) != 0) return errnoText(errno);
    out.read = fds[0], out.write = fds[1];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errnoText(errno);
    err.read = fds[0], err.write = fds[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    std::string program = opener;
    std::string path = file.string();
    char* argv[] = {program.data(), path.data(), nullptr};
    pid_t pid = 0;
    // Returns the error number directly instead of setting errno.
    const int spawnError = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) return "Failed to start " + opener + ": " + errnoText(spawnError);
    ::close(std::exchange(out.write, -1));
    ::close(std::exchange(err.write, -1));
    ::fcntl(out.read, F_SETFL, O_NONBLOCK);
    ::fcntl(err.read, F_SETFL, O_NONBLOCK);

    std::string ignoredStdout;
    // Reads what is available now. At end of file it closes the descriptor and sets it to -1; when
    // the pipe is merely empty, the non-blocking read fails and the descriptor stays open for the
    // next round.
    auto drain = [&](int& fd, std::string& into) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                into.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) {  // end of file
                ::close(std::exchange(fd, -1));
            }
            return;
        }
    };
    bool exited = false;
    int status = 0;
    while (!exited) {
        // poll skips entries with a negative descriptor, so a pipe that has closed needs no
        // special case.
        pollfd polls[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        const bool open = out.read >= 0 || err.read >= 0;
        // The 50 ms limit lets the loop notice an exit even when a browser holds the pipes open
        // and silent.
        if (open && ::poll(polls, 2, 50) < 0 && errno != EINTR) return errnoText(errno);
        // Standard output is discarded but still has to be read, or an opener that fills the pipe
        // would block.
        if (out.read >= 0) drain(out.read, ignoredStdout);
        if (err.read >= 0) drain(err.read, outcome.stderrText);
        // With both pipes closed there is nothing left to poll, so this waits for the exit;
        // otherwise it returns 0 while the opener still runs.
        const pid_t done = ::waitpid(pid, &status, open ? WNOHANG : 0);
        if (done < 0) {
            if (errno == EINTR) continue;
            return errnoText(errno);
        }
        exited = done == pid;
    }
    // Whatever the opener wrote before exiting is already in the pipe.
    if (err.read >= 0) drain(err.read, outcome.stderrText);
    outcome.status = status;
    return std::nullopt;
}

}  // namespace

std::string preparePrintDocument(std::string html) {
    // The replacements run before the print script is added; the other way round, they would
    // rewrite the script's own "<script" tag.
    for (const auto& [find, with] : kReplacements) replaceAll(html, find, with);
    if (html.find("</body>") != std::string::npos)
        replaceAll(html, "</body>", std::string(kPrintScript) + "</body>");
    else
        html += kPrintScript;
    return html;
}

std::string utf8Lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < s.size()) {
        const unsigned char c = byte(i);
        std::size_t len = 0;
        unsigned min = 0, cp = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // `min` is the smallest code point that needs this length, which exposes overlong
            // forms: C0 AF decodes to 0x2F, below 0x80, and is replaced.
            len = 2, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, min = 0x10000, cp = c & 0x07;
        }
        std::size_t k = 1;
        // Stops at the first byte that is not a continuation, leaving `k` as the number of bytes
        // used. E2 82 41 stops with k = 2, giving one U+FFFD and then a plain "A".
        for (; len && k < len && i + k < s.size() && (byte(i + k) & 0xC0) == 0x80; ++k)
            cp = cp << 6 | (byte(i + k) & 0x3F);
        if (len == 0 || k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += "\xEF\xBF\xBD";
            i += len == 0 ? 1 : k;  // skip the lead and any continuation bytes it had
            continue;
        }
        out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

fs::path defaultPrintDirectory() {
    // A value that does not start with "/" is treated as unset, so the result does not depend on
    // the working directory.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return fs::path(runtime) / std::string(kIdentifier);
    const char* tmp = std::getenv("TMPDIR");
    const fs::path root = tmp && tmp[0] == '/' ? fs::path(tmp) : fs::path("/tmp");
    return root / ("storvane-" + std::to_string(::geteuid()));
}

void ensurePrivateDirectory(const fs::path& dir) {
    // Creating first and inspecting only on EEXIST leaves no gap between a check and the creation.
    // Parent directories are not created; a missing one is an error.
    if (::mkdir(dir.c_str(), 0700) == 0) return;
    if (errno != EEXIST) throw std::runtime_error(errnoText(errno));
    // lstat does not follow a symlink, so a link fails the directory test even if its target is a
    // directory.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) throw std::runtime_error(errnoText(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw std::runtime_error("Print directory is not a private directory: " + dir.string());
    // Any group or other bit triggers the change: 0755 & 077 is 055, so the mode becomes 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        throw std::runtime_error(errnoText(errno));
}

// Blocks for the opener's run plus `waitBeforeDelete`, so it belongs on the worker thread. Two
// calls at once on the same directory would overwrite each other's file.
std::optional<std::string> runPrintJob(const std::string& html, const PrintOptions& options) {
    const std::string document = preparePrintDocument(html);
    try {
        ensurePrivateDirectory(options.directory);
    } catch (const std::exception& e) {
        return e.what();
    }
    const fs::path file = options.directory / std::string(kPrintFileName);
    if (auto error = writePrintFile(file, document)) return error;

    OpenerOutcome outcome;
    if (auto error = runOpener(options.opener, file, outcome)) return error;
    // Death by a signal counts as a failure too. Either way the job carries on to the wait and the
    // deletion.
    if (!WIFEXITED(outcome.status) || WEXITSTATUS(outcome.status) != 0) {
        const std::string line = "[open_print_html] Browser process exited with error: " +
                                 utf8Lossy(outcome.stderrText) + "\n";
        if (options.errorLine)
            options.errorLine(line);
        else
            std::cerr << line << std::flush;
    }
    // The opened program reads the file after the opener has returned.
    std::this_thread::sleep_for(options.waitBeforeDelete);
    ::unlink(file.c_str());
    return std::nullopt;
}

// `thread_` is the last member declared, so the queue, mutex and flag exist before run() touches
// them.
PrintWorker::PrintWorker(PrintOptions options, Post post)
    : options_(std::move(options)), post_(std::move(post)), thread_([this] { run(); }) {}

// Blocks until the current job is over, including its wait before deletion. That job still calls
// `post_`, which must work until then; dropped jobs never get their `Done` called.
PrintWorker::~PrintWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void PrintWorker::submit(std::string html, Done done) {
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(html), std::move(done));
    }
    wake_.notify_one();
}

void PrintWorker::run() {
    for (;;) {
        std::pair<std::string, Done> job;
        {
            // The lock covers only taking the job, so submit() does not block while a document
            // prints.
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        auto error = runPrintJob(job.first, options_);
        // `done` is not called here but inside the function given to `post_`, so it runs wherever
        // that delivers it.
        post_([done = std::move(job.second), error = std::move(error)]() mutable {
            done(std::move(error));
        });
    }
}

void registerPrintCommand(CommandRouter& router, PrintWorker& worker) {
    // The worker is captured by reference and must outlive the handler. The page gets its answer
    // only when the job has finished, not when it is queued.
    router.add("open_print_html", [&worker](const json& args, Respond respond) {
        std::string html = requireString(args, "html");
        worker.submit(std::move(html), [respond](std::optional<std::string> error) {
            respond(error ? CommandResult::failure(std::move(*error)) : CommandResult::success());
        });
    });
}

}  // namespace sv::host
