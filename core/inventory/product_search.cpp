#include "inventory/product_search.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <vector>

#include "data/text.h"

namespace sv::inventory {
namespace {

constexpr std::size_t kLimit = 50;
// Past this many changed rows a full build is cheaper than reading them one by one.
constexpr std::size_t kMaxChanged = 4096;
constexpr char kFieldSeparator = '\x01';
constexpr char kRowEnd = '\0';

struct Extra {
    std::int64_t id;
    std::string hay;
    std::uint64_t fingerprint;
};

struct Index {
    sqlite3* owner = nullptr;
    bool stale = true;
    // Lower-cased "name\x01barcode\x01short_name\0" of every row, in name order.
    std::string hay;
    std::vector<std::uint32_t> starts;  // start of each row in `hay`, plus the end
    std::vector<std::int64_t> ids;
    std::vector<std::uint64_t> fingerprints;
    std::vector<char> dead;  // changed or deleted since the build: its place is in `extras`
    std::vector<std::pair<std::int64_t, std::uint32_t>> byId;
    std::vector<Extra> extras;  // rows added or changed since the build
    std::vector<std::int64_t> changed;
    ProductSearchStats stats;
};

Index& theIndex() {
    static Index index;
    return index;
}

void onRowChange(void* arg, int, const char* database, const char* table, sqlite3_int64 rowid) {
    auto* index = static_cast<Index*>(arg);
    if (std::strcmp(table, "products") != 0 || std::strcmp(database, "main") != 0) return;
    if (index->stale) return;
    if (index->changed.size() >= kMaxChanged) {
        index->stale = true;
        index->changed.clear();
        return;
    }
    index->changed.push_back(rowid);
}

// The id and a fingerprint of the three searched columns of a statement row (id first).
struct Row {
    std::int64_t id;
    std::uint64_t fingerprint;
};

void mix(std::uint64_t& h, const unsigned char* p, int n) {
    for (int i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
    h = (h ^ 0xff) * 1099511628211ULL;
}

// Appends the row's haystack to `hay`; the row's id and fingerprint.
Row readRow(sqlite3_stmt* st, std::string& hay) {
    Row row{sqlite3_column_int64(st, 0), 1469598103934665603ULL};
    for (int col = 1; col <= 3; ++col) {
        const int type = sqlite3_column_type(st, col);
        const auto* text = sqlite3_column_text(st, col);
        const int n = sqlite3_column_bytes(st, col);
        // NULL never matches; as an empty field it matches only the empty text, and a row
        // always has a name, which matches that too.
        if (type != SQLITE_NULL && text) appendLowerAscii(hay, text, static_cast<std::size_t>(n));
        if (col < 3) hay += kFieldSeparator;
        const auto t = static_cast<unsigned char>(type);
        mix(row.fingerprint, &t, 1);
        if (text) mix(row.fingerprint, text, n);
    }
    hay += kRowEnd;
    return row;
}

// The rows as read in table order, in flat buffers (a few large allocations, not one per row).
struct Scan {
    std::string hay;  // lower-cased haystacks, table order
    std::vector<std::uint32_t> hayStarts;
    std::string names;  // name bytes (text and blobs), for sorting
    std::vector<std::uint32_t> nameStarts;
    std::vector<unsigned char> kinds;  // 0 null, 1 number, 2 text, 3 blob
    std::vector<double> numbers;
    std::vector<std::int64_t> ids;
    std::vector<std::uint64_t> fingerprints;
};

// ORDER BY name as the engine sorts with its BINARY collation: NULL, then numbers by value,
// then text, then blobs, bytewise with the shorter first on a common prefix; ties by id.
bool before(const Scan& s, std::uint32_t a, std::uint32_t b) {
    if (s.kinds[a] != s.kinds[b]) return s.kinds[a] < s.kinds[b];
    if (s.kinds[a] == 1 && s.numbers[a] != s.numbers[b]) return s.numbers[a] < s.numbers[b];
    if (s.kinds[a] >= 2) {
        const std::string_view x(s.names.data() + s.nameStarts[a],
                                 s.nameStarts[a + 1] - s.nameStarts[a]);
        const std::string_view y(s.names.data() + s.nameStarts[b],
                                 s.nameStarts[b + 1] - s.nameStarts[b]);
        const int c = x.compare(y);
        if (c != 0) return c < 0;
    }
    return s.ids[a] < s.ids[b];
}

void readAll(sqlite3* db, Scan& scan) {
    RawStatement statement(db, "SELECT id, name, barcode, short_name FROM products");
    sqlite3_stmt* st = statement.get();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int type = sqlite3_column_type(st, 1);
        scan.kinds.push_back(type == SQLITE_NULL                              ? 0
                             : type == SQLITE_INTEGER || type == SQLITE_FLOAT ? 1
                             : type == SQLITE_BLOB                            ? 3
                                                                              : 2);
        scan.numbers.push_back(scan.kinds.back() == 1 ? sqlite3_column_double(st, 1) : 0);
        scan.nameStarts.push_back(static_cast<std::uint32_t>(scan.names.size()));
        if (scan.kinds.back() >= 2) {
            const void* p = type == SQLITE_BLOB
                                ? sqlite3_column_blob(st, 1)
                                : static_cast<const void*>(sqlite3_column_text(st, 1));
            if (p)
                scan.names.append(static_cast<const char*>(p),
                                  static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
        }
        scan.hayStarts.push_back(static_cast<std::uint32_t>(scan.hay.size()));
        Row row = readRow(st, scan.hay);
        scan.ids.push_back(row.id);
        scan.fingerprints.push_back(row.fingerprint);
    }
    if (rc != SQLITE_DONE) throw Error(sqlite3_errmsg(db));
    scan.nameStarts.push_back(static_cast<std::uint32_t>(scan.names.size()));
    scan.hayStarts.push_back(static_cast<std::uint32_t>(scan.hay.size()));
}

void build(Index& index, sqlite3* db) {
    const auto t0 = std::chrono::steady_clock::now();
    // Read in table order and sort here: the engine's sorter is slower at this.
    Scan scan;
    readAll(db, scan);
    const std::size_t n = scan.ids.size();
    std::vector<std::uint32_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&scan](std::uint32_t a, std::uint32_t b) { return before(scan, a, b); });

    Index fresh;
    fresh.owner = db;
    fresh.stats = index.stats;
    fresh.hay.reserve(scan.hay.size());
    fresh.starts.reserve(n + 1);
    fresh.ids.reserve(n);
    fresh.fingerprints.reserve(n);
    for (const std::uint32_t i : order) {
        fresh.starts.push_back(static_cast<std::uint32_t>(fresh.hay.size()));
        fresh.hay.append(scan.hay, scan.hayStarts[i], scan.hayStarts[i + 1] - scan.hayStarts[i]);
        fresh.ids.push_back(scan.ids[i]);
        fresh.fingerprints.push_back(scan.fingerprints[i]);
    }
    fresh.starts.push_back(static_cast<std::uint32_t>(fresh.hay.size()));
    fresh.dead.assign(n, 0);
    fresh.byId.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) fresh.byId.emplace_back(fresh.ids[i], i);
    std::sort(fresh.byId.begin(), fresh.byId.end());
    fresh.stale = false;
    fresh.stats.builds += 1;
    fresh.stats.rows = n;
    fresh.stats.lastBuildMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    index = std::move(fresh);
}

// Reads the changed rows again and moves those whose text changed to the extras.
void applyChanges(Index& index, sqlite3* db) {
    if (index.changed.empty()) return;
    std::vector<std::int64_t> changed;
    changed.swap(index.changed);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    RawStatement statement(db, "SELECT id, name, barcode, short_name FROM products WHERE id = ?");
    sqlite3_stmt* st = statement.get();
    for (const std::int64_t id : changed) {
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, id);
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw Error(sqlite3_errmsg(db));
        std::optional<Row> row;
        std::string hay;
        if (rc == SQLITE_ROW) row = readRow(st, hay);

        auto extra = std::find_if(index.extras.begin(), index.extras.end(),
                                  [id](const Extra& e) { return e.id == id; });
        if (extra != index.extras.end()) {
            if (row)
                *extra = Extra{id, std::move(hay), row->fingerprint};
            else
                index.extras.erase(extra);
            continue;
        }
        auto at = std::lower_bound(index.byId.begin(), index.byId.end(),
                                   std::make_pair(id, std::uint32_t{0}));
        const bool inMain = at != index.byId.end() && at->first == id && !index.dead[at->second];
        if (inMain && row && index.fingerprints[at->second] == row->fingerprint) continue;
        if (inMain) index.dead[at->second] = 1;
        if (row) index.extras.push_back(Extra{id, std::move(hay), row->fingerprint});
    }
    if (index.extras.size() > kMaxChanged) index.stale = true;
}

void ensureFresh(Index& index, sqlite3* db) {
    // The hook's previous owner tells whether this connection is the one the copy was built
    // from; a connection opened since (even at the same address) has no hook of ours.
    void* previous = sqlite3_update_hook(db, onRowChange, &index);
    if (previous != &index || index.owner != db) index.stale = true;
    if (!index.stale) applyChanges(index, db);
    if (index.stale) build(index, db);
}

std::vector<std::int64_t> candidates(const Index& index, const std::string& needle) {
    std::vector<std::int64_t> out;
    const char* base = index.hay.data();
    const std::size_t size = index.hay.size();
    std::size_t pos = 0;
    std::size_t found = 0;
    while (found < kLimit && pos < size) {
        const void* hit = memmem(base + pos, size - pos, needle.data(), needle.size());
        if (!hit) break;
        const auto offset = static_cast<std::uint32_t>(static_cast<const char*>(hit) - base);
        const auto row = static_cast<std::size_t>(
            std::upper_bound(index.starts.begin(), index.starts.end(), offset) -
            index.starts.begin() - 1);
        if (!index.dead[row]) {
            out.push_back(index.ids[row]);
            ++found;
        }
        pos = index.starts[row + 1];
    }
    for (const auto& e : index.extras)
        if (std::string_view(e.hay).find(needle) != std::string_view::npos) out.push_back(e.id);
    return out;
}

}  // namespace

std::optional<json> searchProductsInMemory(Database& db, const std::string& text) {
    for (char c : text)
        if (c == '%' || c == '_' || c == kFieldSeparator || c == kRowEnd) return std::nullopt;
    std::string needle;
    appendLowerAscii(needle, reinterpret_cast<const unsigned char*>(text.data()), text.size());

    Index& index = theIndex();
    sqlite3* handle = db.handle();
    if (!handle) return std::nullopt;  // the caller's query reports the closed database
    for (int attempt = 0; attempt < 2; ++attempt) {
        ensureFresh(index, handle);
        const std::vector<std::int64_t> ids = candidates(index, needle);
        json idList = json::array();
        for (auto id : ids) idList.push_back(id);
        json rows = db.query(
            "SELECT * FROM products WHERE id IN (SELECT value FROM json_each(?1)) AND "
            "(name LIKE ?2 OR barcode LIKE ?2 OR short_name LIKE ?2) ORDER BY name, id",
            json::array({idList.dump(), "%" + text + "%"}));
        if (rows.size() == ids.size()) {
            if (rows.size() > kLimit) rows.erase(rows.begin() + kLimit, rows.end());
            return rows;
        }
        index.stale = true;  // a row changed without the hook hearing of it
    }
    return std::nullopt;
}

ProductSearchStats productSearchStats() {
    return theIndex().stats;
}

}  // namespace sv::inventory
