// The audit trail: who did what and when, one row per act, never changed once written.
#pragma once

#include <string>
#include <vector>

#include "common/core.h"

namespace sv {

// Inserts user_id (the id as text), action and details (empty text when absent), stamped with
// the core's clock, through `execute`, so a save is requested.
void writeAudit(Core& core, const json& userId, const std::string& action,
                const std::string& details = "");

// The same row as a step, for an act that writes its audit row in its own transaction.
Step auditStep(Core& core, const json& userId, const std::string& action,
               const std::string& details);

// The id as the audit row holds it: text as it is, a number in its shortest form ("7", "2.5").
std::string auditUserIdText(const json& userId);

// Makes the trail append-only (triggers that refuse UPDATE and DELETE on audit_log) and the
// indexes its reader pages by, when missing: run at every open, so older images get them too.
// A failure is logged and opening goes on.
void keepAuditAppendOnly(Core& core);

// The steps that empty the trail despite those triggers: they are dropped, the rows deleted and
// the triggers made again, all inside the caller's transaction. Only the factory reset runs them.
std::vector<Step> clearAuditSteps();

}  // namespace sv
