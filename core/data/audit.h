// The audit trail: one `audit_log` row per completed bill.
#pragma once

#include <string>

#include "common/core.h"

namespace sv {

// Inserts user_id (the id as text), action and details (empty text when absent) through
// `execute`, so a save is requested.
void writeAudit(Core& core, const json& userId, const std::string& action,
                const std::string& details = "");

// The id as the audit row holds it: text as it is, a number in its shortest form ("7", "2.5").
std::string auditUserIdText(const json& userId);

}  // namespace sv
