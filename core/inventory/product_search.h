// The till searches products on every keystroke; over a few hundred thousand products SQLite's
// LIKE on three columns costs far more than a keystroke allows. This keeps a lower-cased copy of
// name, barcode and short name in name order in memory and scans that instead.
//
// Freshness: the connection's update hook records every products row that changes; those rows
// are read again before the next search. A new connection (another image opened) is seen from
// the hook's owner and rebuilds everything. The rows handed back are read from the table and
// checked with the same LIKE, so a copy that is out of date can never return a wrong row; if it
// shows, everything is rebuilt and the search runs again.
#pragma once

#include <optional>
#include <string>

#include "data/database.h"

namespace sv::inventory {

// The same rows as "name, barcode or short_name LIKE %text%, by name, at most 50"; nullopt when
// the text holds a LIKE wildcard ("%", "_") or a control character the copy uses, which the
// caller then answers with SQL.
std::optional<json> searchProductsInMemory(Database& db, const std::string& text);

// Statistics for the benchmark: how long the last full build took, and how many rows it held.
struct ProductSearchStats {
    double lastBuildMs = 0;
    std::size_t rows = 0;
    std::size_t builds = 0;
};
ProductSearchStats productSearchStats();

}  // namespace sv::inventory
