#include "reports/audit_log.h"

#include <algorithm>
#include <vector>

#include "data/text.h"

namespace sv::reports {
namespace {

// Above this many rows in a date range the page walks ids from the newest and stops at a page;
// below it, reading the range from its index and sorting it is cheaper.
constexpr std::int64_t kSortedRangeMost = 5000;

bool isIsoDate(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// "%" and "_" typed in the search are looked for as themselves.
std::string likePattern(const std::string& text) {
    std::string out = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

// The filter's conditions with their bound values; every value goes through a parameter.
struct Where {
    std::vector<std::string> conditions;
    json params = json::array();

    std::string next(const json& value) {
        params.push_back(value);
        return "?" + std::to_string(params.size());
    }
    std::string text() const {
        std::string out;
        for (const auto& c : conditions) out += (out.empty() ? " WHERE " : " AND ") + c;
        return out;
    }
};

Where whereOf(const AuditLogFilter& f, bool dateByIndex) {
    Where w;
    // A unary + keeps the date index out when the page should come in id order.
    const std::string created = dateByIndex ? "a.created_at" : "+a.created_at";
    if (f.kind) w.conditions.push_back("a.action = " + w.next(*f.kind));
    if (f.from) w.conditions.push_back(created + " >= datetime(" + w.next(*f.from) + ", 'utc')");
    if (f.to)
        w.conditions.push_back(created + " < datetime(" + w.next(*f.to) + ", '+1 day', 'utc')");
    const std::string search = trim(f.search);
    if (!search.empty()) {
        const std::string p = w.next(likePattern(search));
        w.conditions.push_back("(a.details LIKE " + p + " ESCAPE '\\' OR a.action LIKE " + p +
                               " ESCAPE '\\' OR a.user_id LIKE " + p +
                               " ESCAPE '\\' OR a.user_id IN (SELECT CAST(id AS TEXT) FROM users "
                               "WHERE username LIKE " +
                               p + " ESCAPE '\\'))");
    }
    return w;
}

}  // namespace

json getAuditLog(Core& core, std::int64_t viewerId, const AuditLogFilter& filter) {
    Database& db = core.db();
    const json viewer = db.queryOne("SELECT role FROM users WHERE id = ?", json::array({viewerId}));
    if (viewer.is_null() || viewer["role"] != "SUPERADMIN")
        throw Error("Only the owner can read the audit log");
    for (const auto* date : {&filter.from, &filter.to})
        if (*date && !isIsoDate(**date)) throw Error("Dates must be written YYYY-MM-DD");
    const std::int64_t limit = std::clamp<std::int64_t>(filter.limit, 1, 1000);
    const bool dated = filter.from || filter.to;

    std::optional<std::int64_t> total;
    if (!filter.beforeId) {
        const Where w = whereOf(filter, true);
        total = db.queryOne("SELECT COUNT(*) AS n FROM audit_log a" + w.text(), w.params)["n"]
                    .get<std::int64_t>();
    }
    // A narrow range reads from the date index and sorts; a wide one (or a later page, whose
    // total is unknown here) walks ids downwards, stopping at a page.
    const bool dateByIndex = dated && total && *total <= kSortedRangeMost;
    Where w = whereOf(filter, dateByIndex);
    if (filter.beforeId) w.conditions.push_back("a.id < " + w.next(*filter.beforeId));
    const std::string index = dateByIndex
                                  ? (filter.kind ? " INDEXED BY idx_audit_log_action_created"
                                                 : " INDEXED BY idx_audit_log_created")
                                  : (filter.kind ? " INDEXED BY idx_audit_log_action" : "");
    const std::string limitParam = w.next(limit);
    json page = db.queryTable(
        "SELECT a.id, a.created_at, a.user_id, (SELECT username FROM users u WHERE CAST(u.id AS "
        "TEXT) = a.user_id) AS user_name, a.action, a.details FROM audit_log a" +
            index + w.text() + " ORDER BY a.id DESC LIMIT " + limitParam,
        w.params);
    if (page["columns"].empty())
        page["columns"] = {"id", "created_at", "user_id", "user_name", "action", "details"};
    if (total) page["total"] = *total;
    return page;
}

}  // namespace sv::reports
