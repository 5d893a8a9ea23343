// The owner's reading of the audit trail: a page of rows, newest first, with the filter's total.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/core.h"

namespace sv::reports {

struct AuditLogFilter {
    std::optional<std::string> kind;  // one action, or every kind
    std::optional<std::string> from;  // local calendar dates, YYYY-MM-DD, both inclusive
    std::optional<std::string> to;
    std::string search;                    // text in the details, action, user id or user name
    std::optional<std::int64_t> beforeId;  // the next page: rows older than this id
    std::int64_t limit = 100;              // 1 to 1000
};

// Only a SUPERADMIN of the users table may read: anyone else is refused with "Only the owner can
// read the audit log". Answers {"columns": [id, created_at, user_id, user_name, action, details],
// "rows": [...], "total": n}: user_name is the name of the user whose id the row holds (null when
// it holds none, as for SYSTEM); `total` counts every row of the filter and comes only with the
// first page (no beforeId).
json getAuditLog(Core& core, std::int64_t viewerId, const AuditLogFilter& filter);

}  // namespace sv::reports
