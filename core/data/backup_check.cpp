#include "data/backup_check.h"

#include <cstring>
#include <exception>

#include "data/open.h"
#include "data/page_batch.h"

namespace sv {
namespace {

constexpr const char* kNotOurs = "This file is not a Storvane database backup.";
constexpr const char* kForeign =
    "This file is a database, but not a Storvane one: it has none of the shop's products, bills "
    "or users.";
constexpr const char* kCutShort =
    "This backup file is incomplete; it may have been cut short while it was copied.";
constexpr const char* kDamaged = "This backup file is damaged and cannot be restored.";

// Every release of this system has had these; a database without them is someone else's.
constexpr const char* kOwnTables[] = {"products",   "customers", "bills",
                                      "bill_items", "users",     "settings"};

std::uint32_t bigEndian32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Header and size: what can be told without the engine.
std::optional<std::string> headerProblem(const Bytes& image) {
    static const char kMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
    if (image.size() < 100 || std::memcmp(image.data(), kMagic, sizeof kMagic) != 0)
        return kNotOurs;
    const std::uint32_t raw = (std::uint32_t{image[16]} << 8) | image[17];
    const std::uint32_t pageSize = raw == 1 ? 65536 : raw;
    if (!isValidPageSize(pageSize)) return kNotOurs;
    if (image.size() % pageSize != 0) return kCutShort;
    // The page count in the header is meant only when the change counter it was stored with
    // (bytes 92-95) is the current one (bytes 24-27).
    const std::uint32_t pages = bigEndian32(image, 28);
    if (pages != 0 && bigEndian32(image, 92) == bigEndian32(image, 24) &&
        image.size() / pageSize < pages)
        return kCutShort;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> checkBackupImage(Core& core, Bytes image) {
    if (auto problem = headerProblem(image)) return problem;

    Core probe(core.ports());
    probe.setInitialPins(core.initialPins());
    Database& db = probe.db();
    try {
        db.openImage(std::move(image));
    } catch (const std::exception&) {
        return kNotOurs;
    }
    try {
        const json rows = db.query("PRAGMA integrity_check");
        if (rows.size() != 1 || rows[0].begin().value() != "ok") return kDamaged;
    } catch (const std::exception&) {
        return kDamaged;
    }
    for (const char* table : kOwnTables) {
        const json found =
            db.queryOne("SELECT 1 AS found FROM sqlite_master WHERE type = 'table' AND name = ?",
                        json::array({table}));
        if (found.is_null()) return kForeign;
    }
    try {
        upgradeOpenedDatabase(probe);
    } catch (const std::exception& e) {
        return std::string(
                   "This backup could not be brought up to date, so it was not restored (") +
               e.what() + ").";
    }
    return std::nullopt;
}

}  // namespace sv
