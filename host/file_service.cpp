/*
 * Reads and writes files for the bridge commands, and lends its atomic writer to other services.
 * Each command turns its base name and path argument into a confined path through `target` before
 * acting on it, and a new command must do the same. System errors become CommandError carrying the
 * system's text, while malformed arguments are thrown as invalid_argument. Descriptors are held by
 * a small owner class, so a throw midway still closes them.
 */
#include "file_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base64.h"

namespace fs = std::filesystem;

namespace sv::host {
namespace {

[[noreturn]] void failWithErrno(int error) {
    throw CommandError(std::strerror(error));
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// Works up to the nearest existing ancestor, then creates downwards: with only /a present, /a/b/c
// makes /a/b first. The root is its own parent, which ends the recursion.
void makeDirectories(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return;
    if (dir.has_parent_path() && dir.parent_path() != dir) makeDirectories(dir.parent_path());
    // EEXIST is accepted because someone else may create the directory between the check and this
    // call.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) failWithErrno(errno);
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            failWithErrno(errno);
        }
        // A write may take fewer bytes than offered: if 4 of 10 go out, the next round offers the
        // remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

struct Target {
    BaseDir base;
    fs::path path;
};

Target target(const AppDirs& dirs, const json& args) {
    const BaseDir base = parseBaseDir(requireString(args, "base"));
    return {base, confinedPath(dirs.of(base), requireString(args, "path"))};
}

}  // namespace

void writeFileAtomic(const fs::path& file, std::string_view bytes) {
    const fs::path dir = file.parent_path();
    makeDirectories(dir);
    // The temporary sits beside the target because rename cannot cross file systems. For a.json
    // the template is .a.json.tmp-XXXXXX, and mkostemp fills in the X's in place, so `temp` then
    // holds the real name.
    std::string temp = (dir / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) failWithErrno(errno);
    try {
        // Keep the permissions the file had; a new file stays private (mkostemp's 0600).
        struct stat old {};
        if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode))
            ::fchmod(fd.get(), old.st_mode & 07777);
        writeAll(fd.get(), bytes);
        if (::fsync(fd.get()) != 0) failWithErrno(errno);
        // Closed by hand, since a late write error can surface here and the destructor would
        // ignore it. `release` leaves -1 behind, so the descriptor is not closed twice.
        if (::close(fd.release()) != 0) failWithErrno(errno);
        if (::rename(temp.c_str(), file.c_str()) != 0) failWithErrno(errno);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    // The rename itself is durable only once the directory is flushed.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // By now the new file is already in place, so a throw here reports doubtful durability, not an
    // unchanged file. EINVAL is let through for file systems that cannot flush a directory.
    if (dirFd.get() >= 0 && ::fsync(dirFd.get()) != 0 && errno != EINVAL) failWithErrno(errno);
}

std::string readWholeFile(const fs::path& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) failWithErrno(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) failWithErrno(errno);
    if (S_ISDIR(st.st_mode)) failWithErrno(EISDIR);
    std::string out;
    // The size is only a hint for the allocation; the loop reads until end of file, so a file that
    // grows or reports size 0 is still read in full.
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            failWithErrno(errno);
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

void registerFileCommands(CommandRouter& router, const AppDirs& dirs) {
    router.addSync("path_resolve",
                   [dirs](const json& args) -> json { return target(dirs, args).path.string(); });
    router.addSync("fs_read_file", [dirs](const json& args) -> json {
        return base64Encode(readWholeFile(target(dirs, args).path));
    });
    // Whole, or with "lines": true as its lines (a final newline ends the last one; CR LF too).
    router.addSync("fs_read_text_file", [dirs](const json& args) -> json {
        std::string text = readWholeFile(target(dirs, args).path);
        const auto byLines = args.find("lines");
        if (byLines == args.end() || !byLines->is_boolean() || !byLines->get<bool>()) return text;
        json lines = json::array();
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::size_t stop = end;
            // For the text a CR LF b LF the lines are a and b: the CR at index 1 is cut, and after
            // the last LF `start` equals the size, so no empty line follows. An empty file gives
            // an empty list.
            if (stop > start && text[stop - 1] == '\r') --stop;
            lines.push_back(text.substr(start, stop - start));
            start = end + 1;
        }
        return lines;
    });
    router.addSync("fs_exists", [dirs](const json& args) -> json {
        std::error_code ec;
        return fs::exists(target(dirs, args).path, ec);
    });
    router.addSync("fs_read_dir", [dirs](const json& args) -> json {
        std::error_code ec;
        fs::directory_iterator it(target(dirs, args).path, ec);
        if (ec) throw CommandError(ec.message());
        std::vector<std::pair<std::string, bool>> entries;
        for (const auto& entry : it) {
            std::error_code kindError;
            entries.emplace_back(entry.path().filename().string(), entry.is_directory(kindError));
        }
        // The iteration order of a directory is unspecified; sorting by name gives a stable
        // answer.
        std::sort(entries.begin(), entries.end());
        json list = json::array();
        for (const auto& [name, isDir] : entries)
            list.push_back({{"name", name}, {"isDir", isDir}});
        return list;
    });
    router.addSync("fs_mkdir", [dirs](const json& args) -> json {
        makeDirectories(target(dirs, args).path);
        return nullptr;
    });
    router.addSync("fs_write_file", [dirs](const json& args) -> json {
        const Target t = target(dirs, args);
        if (t.base != BaseDir::Config) throw CommandError("Writing is allowed only under config");
        const auto data = args.find("data");
        if (data == args.end() || !data->is_string())
            throw std::invalid_argument("Argument data must be Base64 text");
        const auto bytes = base64Decode(data->get_ref<const std::string&>());
        if (!bytes) throw std::invalid_argument("Argument data is not valid Base64");
        // A path that resolves to the configuration directory itself is refused before a temporary
        // file is made for it.
        if (t.path == dirs.config.lexically_normal()) failWithErrno(EISDIR);
        writeFileAtomic(t.path, *bytes);
        return nullptr;
    });
}

}  // namespace sv::host
