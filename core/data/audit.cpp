#include "data/audit.h"

#include <cmath>

namespace sv {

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

void writeAudit(Core& core, const json& userId, const std::string& action,
                const std::string& details) {
    core.db().execute("INSERT INTO audit_log (user_id, action, details) VALUES (?, ?, ?)",
                      json::array({auditUserIdText(userId), action, details}));
}

}  // namespace sv
