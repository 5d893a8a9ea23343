// The database file storvane.sqlite as the host keeps it: open with the same SQLite as the core,
// written page batch by page batch in one rollback-journal transaction each, replaced whole
// atomically, and checked at start. The web page reaches it through /__db/* on the private scheme.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "scheme.h"

namespace sv::host {

inline constexpr std::string_view kDatabaseFileName = "storvane.sqlite";
// The header that carries the writer token: answered on GET /__db/image, required on writes.
inline constexpr std::string_view kWriterHeader = "X-Storvane-Writer";
// On GET /__db/image's 404: the name the damaged file was kept under at start.
inline constexpr std::string_view kSetAsideHeader = "X-Storvane-Set-Aside";

// A refused or failed request: the status it answers with and the reason.
struct DbFileError : std::runtime_error {
    DbFileError(int status, const std::string& message)
        : std::runtime_error(message), status(status) {}
    int status;
};

// A read-only descriptor of the database file and the size it had when opened; closed with it.
class ImageFile {
  public:
    ImageFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~ImageFile();
    ImageFile(ImageFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}
    ImageFile& operator=(ImageFile&&) = delete;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    int fd() const { return fd_; }
    std::uint64_t size() const { return size_; }

  private:
    int fd_;
    std::uint64_t size_;
};

class DbFile {
  public:
    explicit DbFile(std::filesystem::path file);
    ~DbFile();
    DbFile(const DbFile&) = delete;
    DbFile& operator=(const DbFile&) = delete;

    // Opens the file if it exists (rolling back what a crash left in its journal) and runs
    // PRAGMA quick_check. A file that fails, or that is not a database at all, is set aside as
    // storvane.corrupt-<stamp>.sqlite (with its journal); the path it went to is returned. A file
    // that cannot be read at all (permission, I/O) is left where it is.
    std::optional<std::filesystem::path> checkAtStart(const std::string& stamp);

    // The file opened for reading its image, after every check the image must pass.
    // DbFileError 404 when it does not exist, 500 when it cannot be read or is not an image.
    // A new reader starts: the next batch may carry any sequence number.
    ImageFile openImage();

    // The file's bytes, read from openImage()'s descriptor.
    std::string readImage();

    // Writes one page batch (data/page_batch.h) in one transaction, reads it back, commits
    // (synchronous, the journal's removal flushed too) and only then returns.
    // DbFileError 409 when the batch does not fit the file (no file, another page size, a gap in
    // the sequence, the file replaced underneath), 400 when it is malformed, 500 on I/O failure.
    void applyBatch(const std::uint8_t* data, std::size_t size);

    // Replaces the file with a whole image: written aside, flushed, renamed over, reopened.
    // DbFileError 400 when the bytes are not a database image, 409 while the current file is
    // unreadable (it is never replaced), 500 on I/O failure.
    void replaceImage(std::string_view image);

    // A consistent copy of the file (SQLite's backup API) at `target`: written aside in the same
    // folder, flushed, renamed over. DbFileError 404 when there is no file, 500 on failure.
    void backupTo(const std::filesystem::path& target);

    // A file chosen for restore, held until the page fetches it (once) on /__db/candidate.
    void holdCandidate(std::string bytes) { candidate_ = std::move(bytes); }
    std::optional<std::string> takeCandidate() { return std::exchange(candidate_, std::nullopt); }

    // Whoever loads the image becomes the one writer: a new token each time, the last one given
    // out is the only one writes are taken from (a page left over from before a reload, or any
    // other, is refused).
    std::string issueWriter();
    bool isWriter(std::string_view token) const;

    // The file name a damaged file was set aside under by checkAtStart, until a new file is
    // written in its place.
    const std::optional<std::string>& setAsideName() const { return setAside_; }

    const std::filesystem::path& path() const { return file_; }
    std::optional<std::uint64_t> lastSequence() const { return lastSequence_; }

  private:
    void open();
    void close();
    bool sameFileAsOpened() const;

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::optional<std::uint64_t> lastSequence_;
    std::optional<std::string> candidate_;
    std::string writer_;
    std::optional<std::string> setAside_;
};

// GET /__db/image, POST /__db/pages, POST /__db/image, GET /__db/candidate (the file chosen for
// restore, handed out once; 404 when none is held); anything else under /__db/ is 404 or 405.
// `path` is the request path, `body` the request body, `writer` the request's writer token.
// GET /__db/image hands out a new token (kWriterHeader) whatever it answers; the two writes are
// refused with 403 unless they carry the last one.
SchemeResponse serveDbRequest(DbFile& file, std::string_view method, std::string_view path,
                              std::string_view body, std::string_view writer = {});

// The names a backup may be kept under in the configuration folder, and nothing else:
// Storvane_Backup_YYYY-MM-DD_HH-MM-SS.sqlite and storvane.before-restore-YYYYMMDD-HHMMSS.sqlite.
bool isKeptBackupName(std::string_view name);

// `dir / name`, or when that exists the first free of name-2, name-3, ... (before .sqlite).
std::filesystem::path freeBackupPath(const std::filesystem::path& dir, std::string_view name);

// Whether a scheme request path belongs to the database routes.
bool isDbRequestPath(std::string_view path);

}  // namespace sv::host
