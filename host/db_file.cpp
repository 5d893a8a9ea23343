/*
 * Serves one SQLite file to a web page as raw image bytes and takes changes back as batches of
 * whole pages. serveDbRequest maps requests onto DbFile and turns a DbFileError into a status.
 * Loading the image issues a new writer token and forgets the last sequence number; after that,
 * batches must carry the token and follow one another without a gap. The open connection, the
 * file's device and inode, and the sequence describe one file together, so they have to change
 * together. Nothing here locks a DbFile, so its calls must not overlap.
 */
#include "db_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <regex>
#include <utility>

#include "data/page_batch.h"
#include "file_service.h"
#include "ports/ports.h"

namespace fs = std::filesystem;

namespace sv::host {
namespace {

// Finalizes on every way out of a scope, exceptions included, so no statement outlives its use and
// holds up a close or a commit. Finalizing null, as after a failed prepare, does nothing.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

std::string message(sqlite3* db) {
    return db ? sqlite3_errmsg(db) : "out of memory";
}

void exec(sqlite3* db, const char* sql, int status = 500) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // Copied before sqlite3_free releases the buffer. err can be null even on failure, and
        // then the connection's own message serves.
        std::string text = err ? err : message(db);
        sqlite3_free(err);
        throw DbFileError(status, text);
    }
}

std::int64_t pragmaInt(sqlite3* db, const char* sql) {
    Statement st;
    if (sqlite3_prepare_v2(db, sql, -1, &st.stmt, nullptr) != SQLITE_OK ||
        sqlite3_step(st.stmt) != SQLITE_ROW)
        throw DbFileError(500, message(db));
    return sqlite3_column_int64(st.stmt, 0);
}

fs::path journalOf(const fs::path& file) {
    return fs::path(file.string() + "-journal");
}

// A free name beside the file: storvane.corrupt-<stamp>.sqlite, then -2, -3, ...
fs::path asideName(const fs::path& file, const std::string& stamp) {
    const fs::path dir = file.parent_path();
    fs::path candidate = dir / ("storvane.corrupt-" + stamp + ".sqlite");
    for (int n = 2; fs::exists(candidate); ++n)
        candidate = dir / ("storvane.corrupt-" + stamp + "-" + std::to_string(n) + ".sqlite");
    return candidate;
}

// Flushes the directory, so that a rename made in it survives a power cut; fsync on the file does
// not cover its name. This is best effort: a failure is not reported to the caller.
void syncDirectory(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// `head` is the image's first bytes (at least 100 when there are that many), `size` its length.
bool looksLikeImage(std::string_view head, std::uint64_t size, std::string* why) {
    // The 16 bytes compared include the terminating zero, which belongs to the file header. The
    // head needs 18 bytes because the page size is read from bytes 16 and 17 below.
    if (size < 100 || head.size() < 18 || std::memcmp(head.data(), "SQLite format 3", 16) != 0) {
        *why = "Not an SQLite database image";
        return false;
    }
    const auto* p = reinterpret_cast<const std::uint8_t*>(head.data());
    // Big-endian: bytes 0x10 0x00 give 4096. 65536 does not fit in 16 bits, so the format stores
    // it as 1.
    const std::uint32_t raw = (std::uint32_t{p[16]} << 8) | p[17];
    const std::uint32_t pageSize = raw == 1 ? 65536 : raw;
    if (!isValidPageSize(pageSize) || size % pageSize != 0) {
        *why = "Image size does not match its page size";
        return false;
    }
    return true;
}

}  // namespace

DbFile::DbFile(fs::path file) : file_(std::move(file)) {}

DbFile::~DbFile() {
    close();
}

void DbFile::close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void DbFile::open() {
    close();
    sqlite3* db = nullptr;
    // Never created here: a missing file is the page's cue to send a whole image.
    const int rc = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite usually hands out a connection even when opening fails, so its message is read first
    // and then it is closed. SQLITE_CANTOPEN also covers a file that exists but may not be opened;
    // the exists check keeps 404 for one that is really absent.
    if (rc != SQLITE_OK) {
        const std::string text = message(db);
        sqlite3_close_v2(db);
        throw DbFileError(rc == SQLITE_CANTOPEN && !fs::exists(file_) ? 404 : 500, text);
    }
    db_ = db;
    try {
        sqlite3_busy_timeout(db_, 5000);
        // A rollback journal, flushed at commit, and the journal's removal flushed as well, so a
        // commit that has answered survives a power cut too.
        exec(db_, "PRAGMA journal_mode = DELETE");
        exec(db_, "PRAGMA synchronous = EXTRA");
        struct stat st {};
        if (::stat(file_.c_str(), &st) != 0) throw DbFileError(500, std::strerror(errno));
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    } catch (...) {
        close();
        throw;
    }
}

// A rename over the path leaves the open connection on the old inode, where writes would no longer
// reach the file others see. Comparing device and inode shows this; a path that cannot be read by
// stat counts as changed too.
bool DbFile::sameFileAsOpened() const {
    struct stat st {};
    return ::stat(file_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
}

// When the check passes, the connection stays open in db_ for the first batch, and with no
// sequence known that batch may carry any number.
std::optional<fs::path> DbFile::checkAtStart(const std::string& stamp) {
    close();
    lastSequence_.reset();
    std::error_code ec;
    if (!fs::exists(file_, ec)) return std::nullopt;
    // Unreadable is not corrupt: such a file stays where it is, untouched.
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!stated || !S_ISREG(st.st_mode)) return std::nullopt;
    // SQLite takes a file of zero bytes for a valid empty database, so quick_check would not
    // object to it; it has to be caught by its size.
    const bool empty = st.st_size == 0;

    std::string problem = empty ? "empty file" : "";
    if (problem.empty()) {
        try {
            open();
            Statement st2;
            // One step is enough: a sound database answers with the single row "ok", and otherwise
            // the first row already names a problem.
            if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st2.stmt, nullptr) != SQLITE_OK)
                problem = message(db_);
            else if (sqlite3_step(st2.stmt) != SQLITE_ROW)
                problem = message(db_);
            else if (const auto* r = sqlite3_column_text(st2.stmt, 0);
                     !r || std::strcmp(reinterpret_cast<const char*>(r), "ok") != 0)
                problem = r ? reinterpret_cast<const char*>(r) : "quick_check failed";
        } catch (const DbFileError& e) {
            problem = e.what();
        }
    }
    if (problem.empty()) return std::nullopt;
    // SQLITE_IOERR and the like are not the file's fault; only a damaged file goes aside.
    if (db_ && (sqlite3_errcode(db_) & 0xff) == SQLITE_IOERR) return std::nullopt;
    close();
    const fs::path aside = asideName(file_, stamp);
    if (::rename(file_.c_str(), aside.c_str()) != 0) return std::nullopt;
    setAside_ = aside.filename().string();
    // A journal left under the old name could be rolled back into the next file written there.
    // Under the new name it stays paired with the database it belongs to.
    if (fs::exists(journalOf(file_), ec))
        ::rename(journalOf(file_).c_str(), (aside.string() + "-journal").c_str());
    syncDirectory(file_.parent_path());
    return aside;
}

ImageFile::~ImageFile() {
    if (fd_ >= 0) ::close(fd_);
}

ImageFile DbFile::openImage() {
    lastSequence_.reset();
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) throw DbFileError(404, "No database file");
        throw DbFileError(500, std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved because close may overwrite errno before the message is made.
        const int error = errno;
        ::close(fd);
        throw DbFileError(500, std::strerror(error));
    }
    // From here on the object owns the descriptor, so each throw below closes it.
    ImageFile image(fd, static_cast<std::uint64_t>(st.st_size));
    if (S_ISDIR(st.st_mode)) throw DbFileError(500, std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode)) throw DbFileError(500, "Not a regular file");
    // An empty file is handed over as it is; the page sets it aside like any other bad image.
    if (image.size() == 0) return image;
    char head[100];
    ssize_t got;
    do {
        got = ::pread(fd, head, sizeof head, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw DbFileError(500, std::strerror(errno));
    std::string why;
    if (!looksLikeImage(std::string_view(head, static_cast<std::size_t>(got)), image.size(), &why))
        throw DbFileError(500, why);
    return image;
}

std::string DbFile::readImage() {
    const ImageFile image = openImage();
    std::string bytes(static_cast<std::size_t>(image.size()), '\0');
    std::size_t done = 0;
    // pread may return fewer bytes than asked for, so the loop goes on from what it has. The
    // length is the one seen at opening: a file that shrinks meanwhile is an error, and bytes
    // added later are not read.
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(image.fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw DbFileError(500, std::strerror(errno));
        if (n == 0) throw DbFileError(500, "The file ended while it was read");
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

// Works in stages: parse, check the batch against the file, write in one transaction, then read
// back after the commit. The checks come before BEGIN, so a batch refused there has changed no
// page. The sequence number advances only at the very end; when the transaction itself fails, the
// old number stays and the same batch can be sent again.
void DbFile::applyBatch(const std::uint8_t* data, std::size_t size) {
    PageBatch batch;
    try {
        batch = parsePageBatch(data, size);
    } catch (const std::exception& e) {
        throw DbFileError(400, e.what());
    }
    // Must come before any use of db_, since the connection would still work on the replaced file
    // without an error.
    if (db_ && !sameFileAsOpened()) {
        close();
        lastSequence_.reset();
        throw DbFileError(409, "The database file was replaced; send the whole image");
    }
    if (!db_) {
        if (!fs::exists(file_)) throw DbFileError(409, "No database file; send the whole image");
        open();
        lastSequence_.reset();
    }
    // After batch 7 only 8 is taken; a repeated 7 or a 9 is refused. With no number known, as
    // after loading the image, any number starts the count.
    if (lastSequence_ && batch.sequence != *lastSequence_ + 1)
        throw DbFileError(409, "Batch " + std::to_string(batch.sequence) + " does not follow " +
                                   std::to_string(*lastSequence_));
    const auto filePageSize = pragmaInt(db_, "PRAGMA page_size");
    if (filePageSize != batch.pageSize)
        throw DbFileError(409, "Page size " + std::to_string(batch.pageSize) +
                                   " does not match the file's " + std::to_string(filePageSize));

    // The size the file has now; within the transaction only the pager knows the new one.
    const auto pagesBefore = pragmaInt(db_, "PRAGMA page_count");
    std::uint32_t highest = 0;
    for (const auto& page : batch.pages) highest = std::max(highest, page.pgno);
    // The new size must be covered by pages already in the file or by the batch. With 10 pages in
    // the file, a batch that claims 12 but whose highest page is 11 is refused, as max(10, 11) is
    // below 12.
    if (std::max<std::int64_t>(pagesBefore, highest) < batch.dbPages)
        throw DbFileError(
            409, "Batch leaves pages before " + std::to_string(batch.dbPages) + " unwritten");

    // IMMEDIATE takes the write lock now, waiting up to the busy timeout of 5 seconds, instead of
    // failing halfway through the pages. It stands outside the try because there is nothing to
    // roll back if it fails.
    exec(db_, "BEGIN IMMEDIATE");
    try {
        Statement write;
        // sqlite_dbpage is a virtual table that SQLite offers only when built with it; without it
        // this prepare fails and the batch ends in a 500.
        if (sqlite3_prepare_v2(db_, "INSERT INTO sqlite_dbpage (pgno, data) VALUES (?, ?)", -1,
                               &write.stmt, nullptr) != SQLITE_OK)
            throw DbFileError(500, message(db_));
        // Page 1 holds the schema cookie. Written first, the next step would see a changed
        // schema and read it again from schema pages not yet written, and fail as malformed;
        // so it goes after them (and before a truncation, which a later page write would undo).
        const auto writePage = [&](const PageRecord& page) {
            sqlite3_bind_int64(write.stmt, 1, page.pgno);
            // SQLITE_STATIC makes SQLite use the bytes in place, so the batch's data must stay
            // valid and unchanged until the step is done.
            sqlite3_bind_blob(write.stmt, 2, page.data, static_cast<int>(batch.pageSize),
                              SQLITE_STATIC);
            if (sqlite3_step(write.stmt) != SQLITE_DONE) throw DbFileError(500, message(db_));
            // A statement that has been stepped takes no new bindings until it is reset, and one
            // still running would stop the COMMIT.
            sqlite3_reset(write.stmt);
        };
        const PageRecord* first = nullptr;
        for (const auto& page : batch.pages)
            if (page.pgno == 1)
                first = &page;
            else
                writePage(page);
        if (first) writePage(*first);
        if (pagesBefore > batch.dbPages) {
            // Page dbPages + 1 and all after it go at commit.
            sqlite3_bind_int64(write.stmt, 1, std::int64_t{batch.dbPages} + 1);
            sqlite3_bind_null(write.stmt, 2);
            if (sqlite3_step(write.stmt) != SQLITE_DONE) throw DbFileError(500, message(db_));
            sqlite3_reset(write.stmt);
        }
        exec(db_, "COMMIT");
    } catch (...) {
        // The write statement is already finalized here, as its scope ended with the try block.
        // The result is ignored: SQLite may have rolled back by itself, and the error worth
        // reporting is the one rethrown.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Read back what was committed. The commit stamps its own change counter on page 1 (bytes
    // 24-27 and 92-95); other readers of the file rely on it.
    {
        Statement read;
        if (sqlite3_prepare_v2(db_, "SELECT data FROM sqlite_dbpage WHERE pgno = ?", -1, &read.stmt,
                               nullptr) != SQLITE_OK)
            throw DbFileError(500, message(db_));
        for (const auto& page : batch.pages) {
            sqlite3_bind_int64(read.stmt, 1, page.pgno);
            // A page that is missing or has another length fails here, before any byte is
            // compared.
            bool same = sqlite3_step(read.stmt) == SQLITE_ROW &&
                        sqlite3_column_bytes(read.stmt, 0) == static_cast<int>(batch.pageSize);
            if (same) {
                const auto* got =
                    static_cast<const std::uint8_t*>(sqlite3_column_blob(read.stmt, 0));
                for (std::size_t i = 0; i < batch.pageSize && same; ++i) {
                    const bool stamped =
                        page.pgno == 1 && ((i >= 24 && i < 28) || (i >= 92 && i < 96));
                    same = stamped || got[i] == page.data[i];
                }
            }
            // The pointer from sqlite3_column_blob is valid only until this reset, so the
            // comparison has to come before it.
            sqlite3_reset(read.stmt);
            if (!same) {
                lastSequence_.reset();
                throw DbFileError(500, "Page " + std::to_string(page.pgno) + " did not read back");
            }
        }
    }
    // The file on disk has exactly the pages the database has.
    struct stat st {};
    // Widened to off_t before multiplying, so a large file does not overflow 32 bits: 12 pages of
    // 4096 bytes must give 49152. The size on disk can be compared because the rollback journal
    // mode writes the pages into the file itself at commit.
    const auto expected = static_cast<off_t>(batch.dbPages) * batch.pageSize;
    if (::stat(file_.c_str(), &st) != 0 || st.st_size != expected) {
        lastSequence_.reset();
        throw DbFileError(500, "File size " + std::to_string(st.st_size) +
                                   " after the batch, expected " + std::to_string(expected));
    }
    // Reached only when the pages and the file size have both been confirmed.
    lastSequence_ = batch.sequence;
}

void DbFile::replaceImage(std::string_view image) {
    std::string why;
    if (!looksLikeImage(image.substr(0, 100), image.size(), &why)) throw DbFileError(400, why);
    std::error_code ec;
    // What stands at the path is checked before anything is closed or deleted, so a refusal here
    // leaves the connection and the sequence as they were.
    if (fs::exists(file_, ec)) {
        const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw DbFileError(409,
                              std::string("Database file unreadable: ") + std::strerror(errno));
        struct stat st {};
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        ::close(fd);
        if (!regular) throw DbFileError(409, "Database file unreadable: not a regular file");
    }
    // The connection has to go before the file does; kept open, it would go on referring to the
    // old inode.
    close();
    lastSequence_.reset();
    try {
        // No transaction of ours is open, so a journal here is a leftover that must not meet
        // the new file.
        if (fs::exists(journalOf(file_), ec)) ::unlink(journalOf(file_).c_str());
        writeFileAtomic(file_, image);
    } catch (const std::exception& e) {
        throw DbFileError(500, e.what());
    }
    // Cleared only after the new file is written, so a failed replacement still lets the page
    // learn the name of the damaged one.
    setAside_.reset();
    // Records the new device and inode, so the next batch is not taken for one against a replaced
    // file. It runs outside the try so that its errors keep their own status.
    open();
}

// 16 random bytes become 32 hex digits, high half first: 0xa7 gives "a7". Storing the new token is
// what makes the previous one invalid.
std::string DbFile::issueWriter() {
    static constexpr char kHex[] = "0123456789abcdef";
    const Bytes random = sv::defaultPorts().crypto->randomBytes(16);
    std::string token;
    for (const auto byte : random) {
        token += kHex[byte >> 4];
        token += kHex[byte & 0x0f];
    }
    writer_ = token;
    return token;
}

// Until a token has been issued nobody is the writer, so even an empty token is refused. The loop
// goes through all characters and collects differences, so its duration does not tell where the
// first mismatch lies.
bool DbFile::isWriter(std::string_view token) const {
    if (writer_.empty() || token.size() != writer_.size()) return false;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < token.size(); ++i)
        differ |= static_cast<unsigned char>(token[i] ^ writer_[i]);
    return differ == 0;
}

void DbFile::backupTo(const fs::path& target) {
    // A connection of its own, read-only: the writer's connection and what it knows of the file
    // (its sequence, whether the file was replaced underneath) stay as they are.
    sqlite3* source = nullptr;
    if (sqlite3_open_v2(file_.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const std::string why = message(source);
        sqlite3_close_v2(source);
        throw DbFileError(fs::exists(file_) ? 500 : 404, why);
    }
    // Lies beside the target so that the final rename stays within one file system. For process
    // 4711, a.sqlite is built as a.sqlite.partial-4711; a leftover of that name is removed first,
    // so the copy starts from a new file.
    const fs::path partial(target.string() + ".partial-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove(partial, ec);
    sqlite3* copy = nullptr;
    // Always throws, so the code after a call to it runs only on success. It captures the two
    // connections by reference: once set to null below, they are not closed a second time, as
    // closing null does nothing.
    auto fail = [&](const std::string& why) {
        sqlite3_close_v2(copy);
        sqlite3_close_v2(source);
        fs::remove(partial, ec);
        fs::remove(fs::path(partial.string() + "-journal"), ec);
        throw DbFileError(500, why);
    };
    sqlite3_busy_timeout(source, 5000);
    if (sqlite3_open_v2(partial.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        fail(message(copy));
    // One step under one read lock: the copy is the file as one commit left it.
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (!backup) fail(message(copy));
    // -1 copies all remaining pages in this one step. The backup is finished before either result
    // is judged, because it must be released on failure too; both are needed, since finish does
    // not report a step that merely found the database busy.
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) fail(message(copy));
    // Plain sqlite3_close reports a connection that is still in use, where sqlite3_close_v2 would
    // put off the closing and say nothing. The copy has to be really closed before it is flushed
    // and renamed.
    if (sqlite3_close(copy) != SQLITE_OK) fail("The copy could not be closed");
    copy = nullptr;
    sqlite3_close_v2(source);
    source = nullptr;
    const int fd = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        // Taken before close, which may change errno.
        const std::string why = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        fail(why);
    }
    ::close(fd);
    if (::rename(partial.c_str(), target.c_str()) != 0) fail(std::strerror(errno));
    syncDirectory(target.parent_path());
}

// The whole name must match, so one with a slash or a further suffix is refused. Only the number
// of digits is checked, not whether they form a real date.
bool isKeptBackupName(std::string_view name) {
    static const std::regex pattern(
        R"(^(Storvane_Backup_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}|storvane\.before-restore-\d{8}-\d{6})\.sqlite$)");
    return std::regex_match(name.begin(), name.end(), pattern);
}

// With a.sqlite and a-2.sqlite taken, the answer is a-3.sqlite. A name without .sqlite is used
// whole as the stem. The name is only found, not reserved, so the caller should use it at once.
fs::path freeBackupPath(const fs::path& dir, std::string_view name) {
    const std::string_view stem = name.substr(0, name.rfind(".sqlite"));
    fs::path candidate = dir / std::string(name);
    for (int n = 2; fs::exists(candidate); ++n)
        candidate = dir / (std::string(stem) + "-" + std::to_string(n) + ".sqlite");
    return candidate;
}

bool isDbRequestPath(std::string_view path) {
    return path.rfind("/__db/", 0) == 0;
}

SchemeResponse serveDbRequest(DbFile& file, std::string_view method, std::string_view path,
                              std::string_view body, std::string_view writer) {
    SchemeResponse r;
    auto jsonAnswer = [&r](int status, const nlohmann::json& value) {
        r.status = status;
        r.mime = "application/json";
        r.body = value.dump();
    };
    try {
        const bool write = method == "POST" && (path == "/__db/pages" || path == "/__db/image");
        // Decided before the body is looked at, so a page that has lost the writer role gets 403
        // even for a malformed batch.
        if (write && !file.isWriter(writer))
            throw DbFileError(403, "Another page holds the database file");
        if (path == "/__db/image" && method == "GET") {
            // Added before the image is read, so the headers are kept when readImage throws: a
            // page that gets 404 for a missing file still holds the token it needs to POST a whole
            // image.
            r.headers.emplace_back(kWriterHeader, file.issueWriter());
            if (const auto& aside = file.setAsideName())
                r.headers.emplace_back(kSetAsideHeader, *aside);
            r.mime = "application/octet-stream";
            r.body = file.readImage();
            r.headers.emplace_back("Cache-Control", "no-store");
        } else if (path == "/__db/pages" && method == "POST") {
            file.applyBatch(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
            jsonAnswer(200, {{"ok", true}});
        } else if (path == "/__db/image" && method == "POST") {
            file.replaceImage(body);
            jsonAnswer(200, {{"ok", true}});
        } else if (path == "/__db/candidate" && method == "GET") {
            // Taking the bytes empties the slot, so a second GET gets 404 until another file is
            // held.
            auto bytes = file.takeCandidate();
            if (!bytes) throw DbFileError(404, "No file was chosen");
            r.mime = "application/octet-stream";
            r.body = std::move(*bytes);
            r.headers.emplace_back("Cache-Control", "no-store");
        } else if (path == "/__db/image" || path == "/__db/pages" || path == "/__db/candidate") {
            jsonAnswer(405, {{"ok", false}, {"error", "Method not allowed"}});
        } else {
            jsonAnswer(404, {{"ok", false}, {"error", "Not found"}});
        }
    } catch (const DbFileError& e) {
        // These two GETs answer with raw bytes, so their errors go out as plain text; the other
        // requests get the JSON form. Headers added before the error stay in the answer.
        if ((path == "/__db/image" || path == "/__db/candidate") && method == "GET") {
            r.status = e.status;
            r.mime = "text/plain";
            r.body = e.what();
        } else {
            jsonAnswer(e.status, {{"ok", false}, {"error", e.what()}});
        }
    } catch (const std::exception& e) {
        jsonAnswer(500, {{"ok", false}, {"error", e.what()}});
    }
    // Done after the catch blocks, so error answers get their type as well: text/plain becomes
    // text/plain; charset=utf-8, while application/json stays as it is.
    const bool text = r.mime.rfind("text/", 0) == 0;
    r.headers.emplace_back("Content-Type", text ? r.mime + "; charset=utf-8" : r.mime);
    return r;
}

}  // namespace sv::host
