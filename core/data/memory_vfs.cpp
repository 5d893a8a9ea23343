/*
 * Keeps SQLite files as byte vectors in one map by name and serves them to SQLite through a VFS of
 * its own. createMemoryFile puts an image under a name, xOpen finds it there, and each open handle
 * shares ownership of the bytes. Writes and cuts to the main database go through MemoryFile, which
 * saves a block's old content before its first change. takeChanges compares those saved blocks
 * with the present bytes, encodes the pages that differ and starts a new record. Journals and
 * temporary files live in the same map but leave no record.
 */
#include "data/memory_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "data/page_batch.h"

namespace sv {
namespace {

// Never destroyed: a database held by a static (the boundary's core) closes its file during exit,
// after a static map would already be gone.
std::map<std::string, std::shared_ptr<MemoryFile>>& files() {
    static auto* all = new std::map<std::string, std::shared_ptr<MemoryFile>>();
    return *all;
}

// SQLite allocates this struct as raw memory of szOsFile bytes and runs no constructor or
// destructor, so xOpen must set each field and xClose must free the two pointers. The base comes
// first so that a sqlite3_file pointer can be cast to it.
struct OpenFile {
    sqlite3_file base;
    std::shared_ptr<MemoryFile>* file;  // owned; a heap pointer keeps the struct plain
    std::string* deleteOnClose;         // the name to drop at close, or null
    bool tracked;                       // the main database: its writes are recorded
};

MemoryFile& fileOf(sqlite3_file* f) {
    return **reinterpret_cast<OpenFile*>(f)->file;
}

int xClose(sqlite3_file* f) {
    auto* o = reinterpret_cast<OpenFile*>(f);
    // The name is dropped before its string is freed. The bytes themselves last until the last
    // shared owner lets go.
    if (o->deleteOnClose) files().erase(*o->deleteOnClose);
    delete o->deleteOnClose;
    delete o->file;
    return SQLITE_OK;
}

int xRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    const auto& data = fileOf(f).data;
    const auto off = static_cast<std::size_t>(offset);
    const auto n = static_cast<std::size_t>(amount);
    // SQLite requires the unread part of a short read to be zeroed. In a 4096-byte file, a read of
    // 100 bytes at 4090 copies 6, zeroes 94 and reports the short read.
    if (off >= data.size()) {
        std::memset(out, 0, n);
        return SQLITE_IOERR_SHORT_READ;
    }
    const std::size_t have = std::min(n, data.size() - off);
    std::memcpy(out, data.data() + off, have);
    if (have < n) {
        std::memset(static_cast<std::uint8_t*>(out) + have, 0, n - have);
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int xWrite(sqlite3_file* f, const void* from, int amount, sqlite3_int64 offset) {
    auto* o = reinterpret_cast<OpenFile*>(f);
    try {
        if (o->tracked)
            (*o->file)->write(static_cast<const std::uint8_t*>(from),
                              static_cast<std::size_t>(amount), static_cast<std::size_t>(offset));
        else {
            // Growing by resize fills any gap between the old end and the offset with zeros.
            auto& data = (*o->file)->data;
            const auto end = static_cast<std::size_t>(offset) + static_cast<std::size_t>(amount);
            if (data.size() < end) data.resize(end);
            std::memcpy(data.data() + offset, from, static_cast<std::size_t>(amount));
        }
    } catch (const std::bad_alloc&) {
        // An exception must not pass through SQLite's C code, so lack of memory becomes an error
        // code that makes the statement fail.
        return SQLITE_IOERR_NOMEM;
    }
    return SQLITE_OK;
}

int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    auto* o = reinterpret_cast<OpenFile*>(f);
    if (o->tracked)
        (*o->file)->truncate(static_cast<std::size_t>(size));
    else if ((*o->file)->data.size() > static_cast<std::size_t>(size))
        (*o->file)->data.resize(static_cast<std::size_t>(size));
    return SQLITE_OK;
}

int xSync(sqlite3_file*, int) {
    // The bytes are already in memory, so there is nothing to flush.
    return SQLITE_OK;
}

int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    *size = static_cast<sqlite3_int64>(fileOf(f).data.size());
    return SQLITE_OK;
}

// One connection per file: locks always succeed.
int xLock(sqlite3_file*, int) {
    return SQLITE_OK;
}
int xUnlock(sqlite3_file*, int) {
    return SQLITE_OK;
}
int xCheckReservedLock(sqlite3_file*, int* out) {
    *out = 0;
    return SQLITE_OK;
}
int xFileControl(sqlite3_file*, int, void*) {
    // Tells SQLite that no file control is handled here, so it goes on with its default behaviour.
    return SQLITE_NOTFOUND;
}
int xSectorSize(sqlite3_file*) {
    return 512;
}
int xDeviceCharacteristics(sqlite3_file*) {
    return SQLITE_IOCAP_POWERSAFE_OVERWRITE | SQLITE_IOCAP_SAFE_APPEND | SQLITE_IOCAP_SEQUENTIAL;
}

// Version 1 ends before the shared-memory methods, so SQLite cannot use WAL here in its normal
// locking mode. That is why createMemoryFile turns a WAL header back to the rollback journal.
const sqlite3_io_methods kMethods = {1,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

unsigned anonymousCounter = 0;

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* o = reinterpret_cast<OpenFile*>(f);
    // SQLite calls xClose only when pMethods is set. Leaving it null until the fields are filled
    // keeps a failed open from freeing pointers that were never assigned.
    o->base.pMethods = nullptr;
    // SQLite passes no name for a temporary file; the counter gives each one its own key, and it
    // is always dropped at close.
    std::string key = name ? name : "/sv-anonymous-" + std::to_string(++anonymousCounter);
    auto& all = files();
    auto it = all.find(key);
    if (it == all.end()) {
        if (!(flags & SQLITE_OPEN_CREATE)) return SQLITE_CANTOPEN;
        it = all.emplace(key, std::make_shared<MemoryFile>()).first;
    }
    o->file = new std::shared_ptr<MemoryFile>(it->second);
    o->deleteOnClose =
        (flags & SQLITE_OPEN_DELETEONCLOSE) || !name ? new std::string(key) : nullptr;
    o->tracked = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    o->base.pMethods = &kMethods;
    if (outFlags) *outFlags = flags;
    return SQLITE_OK;
}

int xDelete(sqlite3_vfs*, const char* name, int) {
    // A missing name is no error. A handle still open on the file keeps its bytes through its own
    // share.
    files().erase(name);
    return SQLITE_OK;
}

// An empty file counts as absent, and the kind of access asked for is ignored.
int xAccess(sqlite3_vfs*, const char* name, int, int* out) {
    const auto it = files().find(name);
    *out = it != files().end() && !it->second->data.empty();
    return SQLITE_OK;
}

int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    // Names are used unchanged, so the one given to createMemoryFile is the exact key that xOpen
    // looks up.
    sqlite3_snprintf(size, out, "%s", name);
    return SQLITE_OK;
}

// Time, randomness and sleep come from the platform's own VFS, so 'now' is what it always was.
sqlite3_vfs* platform() {
    return sqlite3_vfs_find(nullptr);
}
int xRandomness(sqlite3_vfs*, int n, char* out) {
    return platform()->xRandomness(platform(), n, out);
}
int xSleep(sqlite3_vfs*, int micros) {
    return platform()->xSleep(platform(), micros);
}
int xCurrentTime(sqlite3_vfs*, double* out) {
    return platform()->xCurrentTime(platform(), out);
}
int xGetLastError(sqlite3_vfs*, int, char*) {
    return 0;
}
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    sqlite3_vfs* p = platform();
    // The integer clock exists only from version 2 of the VFS structure; an older one gives days
    // as a double, turned into milliseconds below (half a day is 43200000).
    if (p->iVersion >= 2 && p->xCurrentTimeInt64) return p->xCurrentTimeInt64(p, out);
    double now = 0;
    const int rc = p->xCurrentTime(p, &now);
    *out = static_cast<sqlite3_int64>(now * 86400000.0);
    return rc;
}

sqlite3_vfs* registerVfs() {
    sqlite3_initialize();
    static sqlite3_vfs vfs = {2,
                              sizeof(OpenFile),
                              1024,
                              nullptr,
                              "sv-memory",
                              nullptr,
                              xOpen,
                              xDelete,
                              xAccess,
                              xFullPathname,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              xRandomness,
                              xSleep,
                              xCurrentTime,
                              xGetLastError,
                              xCurrentTimeInt64,
                              nullptr,
                              nullptr,
                              nullptr};
    // The 0 keeps this VFS from becoming the default. platform() asks for the default, so the
    // clock and randomness functions would otherwise call themselves without end.
    sqlite3_vfs_register(&vfs, 0);
    return &vfs;
}

// Grow by an eighth (at most 16 MiB) plus 1 MiB, not double: a shop-sized file would otherwise
// reserve twice its size.
std::size_t grownCapacity(std::size_t size) {
    // An 8 MiB file gets 8 + 1 + 1 = 10 MiB; from 128 MiB on, the eighth is capped and the spare
    // room stays at 17 MiB.
    return size + std::min<std::size_t>(size / 8, std::size_t{16} << 20) + (std::size_t{1} << 20);
}

}  // namespace

std::uint32_t headerPageSize(const std::vector<std::uint8_t>& file) {
    // The 16 bytes compared include the string's closing zero, which is part of the header.
    if (file.size() < 100 || std::memcmp(file.data(), "SQLite format 3", 16) != 0) return 0;
    const std::uint32_t v = (static_cast<std::uint32_t>(file[16]) << 8) | file[17];
    // The size is a big-endian 16-bit value: bytes 0x10 0x00 give 4096. 65536 does not fit, so the
    // format writes it as 1.
    const std::uint32_t size = v == 1 ? 65536 : v;
    return isValidPageSize(size) ? size : 0;
}

// Saves the blocks from firstBlock up to but not including endBlock. Blocks past the size at the
// last take are skipped because takeChanges counts them as new, and one already saved is left
// alone, since only its first content is the base.
void MemoryFile::keepBefore(std::size_t firstBlock, std::size_t endBlock) {
    const std::size_t existing = std::min(sizeAtTake_, data.size()) / kBlock;
    for (std::size_t b = firstBlock; b < std::min(endBlock, existing); ++b)
        if (!before_.count(b))
            before_.emplace(b, std::vector<std::uint8_t>(data.begin() + b * kBlock,
                                                         data.begin() + (b + 1) * kBlock));
}

void MemoryFile::write(const std::uint8_t* from, std::size_t amount, std::size_t offset) {
    if (amount == 0) return;
    // Must run before the bytes change. The range is rounded outwards to whole blocks: 100 bytes
    // at offset 1000 touch blocks 1 and 2.
    keepBefore(offset / kBlock, (offset + amount + kBlock - 1) / kBlock);
    const std::size_t end = offset + amount;
    if (data.capacity() < end) data.reserve(grownCapacity(end));
    if (data.size() < end) data.resize(end);
    std::memcpy(data.data() + offset, from, amount);
}

void MemoryFile::truncate(std::size_t size) {
    if (size >= data.size()) return;
    // Cut blocks are saved too, so if the file grows back before the next take they are still
    // compared with what they held.
    keepBefore(size / kBlock, (data.size() + kBlock - 1) / kBlock);
    data.resize(size);
}

void MemoryFile::resetChanges() {
    before_.clear();
    sizeAtTake_ = data.size();
    pageSizeAtTake_ = headerPageSize(data);
}

Bytes MemoryFile::takeChanges(std::uint64_t sequence) {
    const std::uint32_t pageSize = headerPageSize(data);
    // Without a valid header the page size at the take becomes 0, so the first take that finds one
    // sends all pages.
    if (pageSize == 0) {
        resetChanges();
        return {};
    }
    const std::size_t pages = data.size() / pageSize;
    std::set<std::uint32_t> changed;  // 0-based page indexes, in order
    // With another page size the old page numbers no longer fit, so the whole file is sent.
    if (pageSize != pageSizeAtTake_) {
        for (std::size_t i = 0; i < pages; ++i) changed.insert(static_cast<std::uint32_t>(i));
    } else {
        for (const auto& [block, old] : before_) {
            // With 4096-byte pages, block 17 starts at byte 8704 and so belongs to page index 2.
            // Blocks beyond the present end are passed over.
            const std::size_t page = block * kBlock / pageSize;
            if (page >= pages || changed.count(static_cast<std::uint32_t>(page))) continue;
            // A block rewritten with the same bytes, as after a rollback, is not a change.
            if (std::memcmp(data.data() + block * kBlock, old.data(), kBlock) != 0)
                changed.insert(static_cast<std::uint32_t>(page));
        }
        for (std::size_t i = sizeAtTake_ / pageSize; i < pages; ++i)
            changed.insert(static_cast<std::uint32_t>(i));
    }
    // A file that only shrank has no changed page, but still needs a batch to carry its new page
    // count.
    const bool resized = pages * pageSize != sizeAtTake_;
    resetChanges();
    if (changed.empty() && !resized) return {};
    std::vector<PageRecord> records;
    records.reserve(changed.size());
    // SQLite numbers pages from 1. The records point into data, which must stay untouched until
    // the batch is encoded.
    for (const auto i : changed)
        records.push_back({i + 1, data.data() + std::size_t{i} * pageSize});
    return encodePageBatch(pageSize, static_cast<std::uint32_t>(pages), sequence, records);
}

const char* memoryVfsName() {
    static sqlite3_vfs* vfs = registerVfs();
    return vfs->zName;
}

Bytes imageBuffer(std::size_t size) {
    Bytes bytes;
    // Room to grow from the start: the first commit that adds a page would otherwise copy the
    // whole file into a larger buffer.
    bytes.reserve(grownCapacity(size));
    bytes.resize(size);
    return bytes;
}

std::shared_ptr<MemoryFile> createMemoryFile(const std::string& name, Bytes data) {
    memoryVfsName();
    auto file = std::make_shared<MemoryFile>();
    // Enough spare capacity means the buffer can be moved in as it is; otherwise it is copied into
    // one that has room.
    if (data.capacity() >= grownCapacity(data.size())) {
        file->data = std::move(data);
    } else {
        file->data = imageBuffer(data.size());
        std::copy(data.begin(), data.end(), file->data.begin());
    }
    // A copy taken from a file in WAL mode is whole on its own; this file has no WAL beside it.
    if (headerPageSize(file->data) && (file->data[18] == 2 || file->data[19] == 2))
        file->data[18] = file->data[19] = 1;
    // The given image becomes the base, so the first take holds only what is written after this.
    file->resetChanges();
    files()[name] = file;
    return file;
}

void removeMemoryFile(const std::string& name) {
    files().erase(name);
}

}  // namespace sv
