// The bill history searches on every keystroke; over a busy shop's years of bills SQLite's LIKE
// on two columns reads every bill when the text is rare. This keeps a lower-cased copy of each
// bill's number and salesman, newest first, and scans that instead.
//
// Freshness: bills are only ever added, voided, or cleared with the whole shop. Bills added since
// the copy was made are read by id before a search; every row the copy offers is checked again
// by the engine (the same LIKE, the void status), a void seen there is taken into the copy, and
// any other difference rebuilds it. Another connection (another image opened) rebuilds it too.
#pragma once

#include <optional>
#include <string>

#include "data/database.h"

namespace sv::sales {

// The same rows as "not void, bill_number or salesman_name LIKE `pattern` ESCAPE '\', newest
// first, at most `limit`", where `pattern` is `text` with its wildcards escaped and surrounded by
// "%"; nullopt when the text holds a character the copy uses as a separator, which the caller
// then answers with SQL.
std::optional<json> searchBillsInMemory(Database& db, const std::string& text,
                                        const std::string& pattern, std::size_t limit);

}  // namespace sv::sales
