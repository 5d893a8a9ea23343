#include "sales/bill_search.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "data/text.h"

namespace sv::sales {
namespace {

constexpr char kFieldSeparator = '\x01';
constexpr char kRowEnd = '\0';
// Past this many bills added since the build a new build is cheaper than scanning them apart.
constexpr std::size_t kMaxAdded = 4096;

struct Index {
    unsigned connection = 0;
    sqlite3_int64 changes = -1;  // the connection's change count when last brought up to date
    std::int64_t maxId = 0;
    // Lower-cased "bill_number\x01salesman_name\0" of every bill, newest first.
    std::string hay;
    std::vector<std::uint32_t> starts;  // start of each row in `hay`, plus the end
    std::vector<std::int64_t> ids;
    std::vector<char> voided;
    std::vector<std::pair<std::int64_t, std::uint32_t>> byId;
    // Bills added since the build, in id order; their place in time is left to the engine.
    std::string addedHay;
    std::vector<std::uint32_t> addedStarts;
    std::vector<std::int64_t> addedIds;
    std::vector<char> addedVoided;
};

Index& theIndex() {
    static Index index;
    return index;
}

const char* const kColumns =
    "SELECT id, bill_number, salesman_name, COALESCE(status, '') = 'VOID' FROM bills";

// Appends the row's haystack; its id and void flag.
std::int64_t readRow(sqlite3_stmt* st, std::string& hay, char& voided) {
    for (int col = 1; col <= 2; ++col) {
        const auto* text = sqlite3_column_text(st, col);
        if (text)
            appendLowerAscii(hay, text, static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
        hay += col == 1 ? kFieldSeparator : kRowEnd;
    }
    voided = sqlite3_column_int(st, 3) != 0 ? 1 : 0;
    return sqlite3_column_int64(st, 0);
}

void build(Index& index, sqlite3* db, unsigned connection) {
    Index fresh;
    fresh.connection = connection;
    fresh.changes = sqlite3_total_changes64(db);
    // Read through the stamp index: sorting the rows here instead cost more in WebAssembly.
    RawStatement statement(db,
                           (std::string(kColumns) + " ORDER BY created_at DESC, id DESC").c_str());
    sqlite3_stmt* st = statement.get();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        fresh.starts.push_back(static_cast<std::uint32_t>(fresh.hay.size()));
        char voided = 0;
        const std::int64_t id = readRow(st, fresh.hay, voided);
        fresh.ids.push_back(id);
        fresh.voided.push_back(voided);
        fresh.maxId = std::max(fresh.maxId, id);
    }
    if (rc != SQLITE_DONE) throw Error(sqlite3_errmsg(db));
    fresh.starts.push_back(static_cast<std::uint32_t>(fresh.hay.size()));
    fresh.byId.reserve(fresh.ids.size());
    for (std::uint32_t i = 0; i < fresh.ids.size(); ++i) fresh.byId.emplace_back(fresh.ids[i], i);
    std::sort(fresh.byId.begin(), fresh.byId.end());
    fresh.addedStarts.push_back(0);
    index = std::move(fresh);
}

// Reads the bills added since the copy was last brought up to date; false when a build is due.
bool readAdded(Index& index, sqlite3* db) {
    const sqlite3_int64 changes = sqlite3_total_changes64(db);
    if (changes == index.changes) return true;
    {
        // Ids are never reused unless the shop was cleared down to its counters.
        RawStatement sequence(db, "SELECT seq FROM sqlite_sequence WHERE name = 'bills'");
        const int rc = sqlite3_step(sequence.get());
        const std::int64_t seq = rc == SQLITE_ROW ? sqlite3_column_int64(sequence.get(), 0) : 0;
        if (seq < index.maxId) return false;
    }
    RawStatement statement(db, (std::string(kColumns) + " WHERE id > ?1 ORDER BY id").c_str());
    sqlite3_stmt* st = statement.get();
    sqlite3_bind_int64(st, 1, index.maxId);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (index.addedIds.size() >= kMaxAdded) return false;
        char voided = 0;
        const std::int64_t id = readRow(st, index.addedHay, voided);
        index.addedStarts.push_back(static_cast<std::uint32_t>(index.addedHay.size()));
        index.addedIds.push_back(id);
        index.addedVoided.push_back(voided);
        index.maxId = id;
    }
    if (rc != SQLITE_DONE) throw Error(sqlite3_errmsg(db));
    index.changes = changes;
    return true;
}

// Ids of the rows whose haystack holds the needle and that the copy holds not void, the newest
// `limit` of the main copy and every one of the added bills.
std::vector<std::int64_t> candidates(const Index& index, const std::string& needle,
                                     std::size_t limit) {
    std::vector<std::int64_t> out;
    const auto scan = [&](const std::string& hay, const std::vector<std::uint32_t>& starts,
                          const std::vector<std::int64_t>& ids, const std::vector<char>& voided,
                          std::size_t most) {
        std::size_t found = 0;
        std::size_t pos = 0;
        while (found < most && pos < hay.size()) {
            const void* hit =
                memmem(hay.data() + pos, hay.size() - pos, needle.data(), needle.size());
            if (!hit) break;
            const auto offset =
                static_cast<std::uint32_t>(static_cast<const char*>(hit) - hay.data());
            const auto row = static_cast<std::size_t>(
                std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1);
            if (!voided[row]) {
                out.push_back(ids[row]);
                ++found;
            }
            pos = starts[row + 1];
        }
    };
    scan(index.hay, index.starts, index.ids, index.voided, limit);
    scan(index.addedHay, index.addedStarts, index.addedIds, index.addedVoided,
         index.addedIds.size());
    return out;
}

void markVoided(Index& index, std::int64_t id) {
    const auto at = std::lower_bound(index.byId.begin(), index.byId.end(),
                                     std::make_pair(id, std::uint32_t{0}));
    if (at != index.byId.end() && at->first == id) index.voided[at->second] = 1;
    const auto added = std::find(index.addedIds.begin(), index.addedIds.end(), id);
    if (added != index.addedIds.end()) index.addedVoided[added - index.addedIds.begin()] = 1;
}

}  // namespace

std::optional<json> searchBillsInMemory(Database& db, const std::string& text,
                                        const std::string& pattern, std::size_t limit) {
    if (text.find(kFieldSeparator) != std::string::npos || text.find(kRowEnd) != std::string::npos)
        return std::nullopt;
    sqlite3* handle = db.handle();
    if (!handle) return std::nullopt;  // the caller's query reports the closed database
    std::string needle;
    appendLowerAscii(needle, reinterpret_cast<const unsigned char*>(text.data()), text.size());

    Index& index = theIndex();
    // A few rounds: each one either answers or learns of a void; a copy found wrong otherwise is
    // rebuilt once.
    bool rebuilt = false;
    for (int round = 0; round < 8; ++round) {
        if (index.connection != db.connectionNumber() || !readAdded(index, handle)) {
            build(index, handle, db.connectionNumber());
            rebuilt = true;
        }
        json ids = json::array();
        for (const auto id : candidates(index, needle, limit)) ids.push_back(id);
        const json checks = db.query(
            "SELECT b.id, COALESCE(b.status, '') = 'VOID' AS voided, (b.bill_number LIKE ?2 "
            "ESCAPE '\\' OR b.salesman_name LIKE ?2 ESCAPE '\\') AS matches FROM bills b WHERE "
            "b.id IN (SELECT value FROM json_each(?1))",
            json::array({ids.dump(), pattern}));
        bool wrong = checks.size() != ids.size();
        bool learned = false;
        for (const auto& row : checks) {
            if (row["matches"].get<int>() == 0) wrong = true;
            if (row["voided"].get<int>() != 0) {
                markVoided(index, row["id"].get<std::int64_t>());
                learned = true;
            }
        }
        if (wrong) {
            if (rebuilt) return std::nullopt;
            index.connection = 0;
            continue;
        }
        if (learned) continue;
        return db.query(
            "SELECT b.* FROM bills b WHERE b.id IN (SELECT value FROM json_each(?1)) ORDER BY "
            "b.created_at DESC, b.id DESC LIMIT ?2",
            json::array({ids.dump(), static_cast<std::int64_t>(limit)}));
    }
    return std::nullopt;
}

}  // namespace sv::sales
