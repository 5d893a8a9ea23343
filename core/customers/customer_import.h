// Customers loaded from a file: each row saved whole or not at all, with a log line per row.
#pragma once

#include "common/core.h"

namespace sv::customers {

// Rows {row, name, phone, email, city, address, tier, points, dob, anniversary} ("" or absent
// when the file has no such column), `row` being the row's number in the file. All rows go in one
// transaction, each behind its own savepoint, so a failed row leaves nothing of itself and the
// others still go in. `points` is an opening balance: the column and an ADJUST ledger row
// together. A tier other than the four is Bronze.
// Returns per row, in order: {row, ok, id (when saved), message}.
json importCustomers(Core& core, const json& rows);

}  // namespace sv::customers
