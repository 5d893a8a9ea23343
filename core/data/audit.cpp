#include "data/audit.h"

#include <cmath>

#include "common/stamps.h"

namespace sv {
namespace {

const char* const kRefuseUpdate =
    "CREATE TRIGGER IF NOT EXISTS audit_log_no_update BEFORE UPDATE ON audit_log BEGIN "
    "SELECT RAISE(ABORT, 'Audit log entries cannot be changed'); END";
// INSERT OR REPLACE would delete the old row without firing the delete trigger.
const char* const kRefuseReplace =
    "CREATE TRIGGER IF NOT EXISTS audit_log_no_replace BEFORE INSERT ON audit_log WHEN NEW.id IS "
    "NOT NULL AND EXISTS (SELECT 1 FROM audit_log WHERE id = NEW.id) BEGIN "
    "SELECT RAISE(ABORT, 'Audit log entries cannot be changed'); END";
const char* const kRefuseDelete =
    "CREATE TRIGGER IF NOT EXISTS audit_log_no_delete BEFORE DELETE ON audit_log BEGIN "
    "SELECT RAISE(ABORT, 'Audit log entries cannot be deleted'); END";

}  // namespace

std::string auditUserIdText(const json& userId) {
    switch (userId.type()) {
        case json::value_t::string:
            return userId.get<std::string>();
        case json::value_t::number_float: {
            const double d = userId.get<double>();
            if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 1e15)
                return std::to_string(static_cast<long long>(d));
            return userId.dump();
        }
        default:
            // Whole numbers, booleans and null read as JavaScript's String() writes them.
            return userId.dump();
    }
}

Step auditStep(Core& core, const json& userId, const std::string& action,
               const std::string& details) {
    return {"INSERT INTO audit_log (user_id, action, details, created_at) VALUES (?, ?, ?, ?)",
            json::array({auditUserIdText(userId), action, details, nowStamp(core)})};
}

void writeAudit(Core& core, const json& userId, const std::string& action,
                const std::string& details) {
    const Step step = auditStep(core, userId, action, details);
    core.db().execute(step.sql, step.params);
}

void keepAuditAppendOnly(Core& core) {
    try {
        core.db().runTransaction({
            {kRefuseUpdate},
            {kRefuseReplace},
            {kRefuseDelete},
            // A kind's rows in id order come straight from this index (the row id ends each key).
            {"CREATE INDEX IF NOT EXISTS idx_audit_log_action ON audit_log(action)"},
            // Counting a date range, alone or with a kind, reads only these.
            {"CREATE INDEX IF NOT EXISTS idx_audit_log_created ON audit_log(created_at)"},
            {"CREATE INDEX IF NOT EXISTS idx_audit_log_action_created ON audit_log(action, "
             "created_at)"},
        });
    } catch (const std::exception& e) {
        core.ports().warn(std::string("[Migration] audit log — ") + e.what());
    }
}

std::vector<Step> clearAuditSteps() {
    return {
        {"DROP TRIGGER IF EXISTS audit_log_no_delete"}, {"DELETE FROM audit_log"}, {kRefuseDelete}};
}

}  // namespace sv
