#include "customers/segmentation.h"

#include <array>

#include "common/stamps.h"

namespace sv::customers {
namespace {

// Days since the latest bill, floored (so a stamp ahead of the clock gives -1, not 0); 999
// when there is no readable stamp. Stamps are UTC text.
constexpr const char* kRecencyDays =
    "CASE WHEN unixepoch(a.latest) IS NULL THEN 999 "
    "WHEN ?1 >= unixepoch(a.latest) THEN (?1 - unixepoch(a.latest)) / 86400 "
    "ELSE -((unixepoch(a.latest) - ?1 + 86399) / 86400) END";

struct Tag {
    const char* tag;
    const char* name;
    const char* color;
};
constexpr std::array<Tag, 4> kTags = {{
    {"VIP", "VIP (High Value & Freq)", "green"},
    {"Regular", "Regular (Consistent)", "accent"},
    {"New", "New Signups", "yellow"},
    {"At Risk", "At Risk (Inactive)", "red"},
}};

}  // namespace

void runRfmTagging(Core& core) {
    Database& db = core.db();
    if (db.queryOne("SELECT 1 AS any_row FROM customers LIMIT 1").is_null()) return;
    const std::int64_t now = core.ports().clock->nowUtcSeconds();
    const std::string sql =
        std::string(
            "WITH agg AS (SELECT customer_id, MAX(created_at) AS latest, COUNT(*) AS bills, "
            "SUM(net_amount) AS spent FROM bills WHERE status != 'VOID' AND customer_id IS NOT "
            "NULL GROUP BY customer_id), "
            "facts AS (SELECT c.id AS id, a.latest AS latest, COALESCE(a.bills, 0) AS bills, "
            "COALESCE(a.spent, 0) AS spent, ") +
        kRecencyDays +
        " AS r FROM customers c LEFT JOIN agg a ON a.customer_id = c.id), "
        "scored AS (SELECT id, latest, bills, spent, r, "
        "(CASE WHEN r <= 30 THEN 4 WHEN r <= 90 THEN 3 WHEN r <= 180 THEN 2 ELSE 1 END) + "
        "(CASE WHEN bills >= 20 THEN 4 WHEN bills >= 10 THEN 3 WHEN bills >= 5 THEN 2 ELSE 1 END) "
        "+ (CASE WHEN spent >= 50000 THEN 4 WHEN spent >= 10000 THEN 3 WHEN spent >= 3000 THEN 2 "
        "ELSE 1 END) AS score FROM facts) "
        "UPDATE customers SET segment = CASE WHEN s.bills = 0 THEN 'New' "
        "WHEN s.score >= 10 THEN 'VIP' WHEN s.score >= 7 THEN 'Regular' "
        "WHEN s.r > 180 THEN 'Lapsed' WHEN s.r > 90 THEN 'At-Risk' ELSE 'New' END, "
        "total_spent = s.spent, last_visit = s.latest, updated_at = ?2 "
        "FROM scored s WHERE customers.id = s.id";
    db.runTransaction({{sql, json::array({now, utcStamp(now)})}});
}

json getRFMTagCounts(Core& core) {
    const std::int64_t now = core.ports().clock->nowUtcSeconds();
    const json rows = core.db().query(
        "SELECT tag, COUNT(*) AS n FROM (SELECT CASE "
        "WHEN d <= 7 AND f >= 5 AND m >= 5000 THEN 'VIP' WHEN d <= 30 AND f >= 2 THEN 'Regular' "
        "WHEN d > 60 THEN 'At Risk' ELSE 'New' END AS tag FROM (SELECT COUNT(*) AS f, "
        "SUM(net_amount) AS m, (?1 - unixepoch(MAX(created_at))) / 86400.0 AS d FROM bills "
        "WHERE status != 'VOID' AND customer_name IS NOT NULL AND customer_name != '' "
        "GROUP BY customer_name)) GROUP BY tag",
        json::array({now}));
    json out = json::array();
    for (const auto& t : kTags)
        for (const auto& row : rows)
            if (row["tag"] == t.tag)
                out.push_back({{"name", t.name}, {"value", row["n"]}, {"color", t.color}});
    return out;
}

}  // namespace sv::customers
