/*
 * Sorts customers into groups by how recently, how often and for how much they bought. Two
 * separate rules live here and can disagree about the same person: tagRange scores the bills
 * linked by customer_id and stores the segment, while getRFMTagCounts groups bills by the name
 * written on them, applies its own limits in memory and stores nothing. runRfmTagging sends the
 * whole table through tagRange at once, runRfmTaggingStep a slice at a time.
 */
#include "customers/segmentation.h"

#include <sqlite3.h>

#include <array>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>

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
// The tag texts must match those getRFMTagCounts assigns, or a group would drop out of its result.
// The array order is the output order.
constexpr std::array<Tag, 4> kTags = {{
    {"VIP", "VIP (High Value & Freq)", "green"},
    {"Regular", "Regular (Consistent)", "accent"},
    {"New", "New Signups", "yellow"},
    {"At Risk", "At Risk (Inactive)", "red"},
}};

// Tags the customers with ids in (lo, hi]; the bills are read in the same range of the index
// kept for this (idx_bills_customer_spend), so a step reads only its own customers' bills.
void tagRange(Core& core, std::int64_t lo, std::int64_t hi) {
    const std::int64_t now = core.ports().clock->nowUtcSeconds();
    // Recency, bill count and spend give 1 to 4 points each. 20 days, 12 bills and 12000 give 4 +
    // 3 + 3 = 10, a VIP; 200 days, 20 bills and 50000 give 1 + 4 + 4 = 9, still Regular because
    // the score is tested before recency. Below 7 points recency decides: 100 days, 3 bills and
    // 2000 give 4 and At-Risk. The LEFT JOIN keeps customers without bills, who become New with
    // total_spent 0 and last_visit NULL.
    const std::string sql =
        std::string(
            "WITH agg AS (SELECT customer_id, MAX(created_at) AS latest, COUNT(*) AS bills, "
            "SUM(net_amount) AS spent FROM bills WHERE status != 'VOID' AND customer_id IS NOT "
            "NULL AND customer_id > ?3 AND customer_id <= ?4 GROUP BY customer_id), "
            "facts AS (SELECT c.id AS id, a.latest AS latest, COALESCE(a.bills, 0) AS bills, "
            "COALESCE(a.spent, 0) AS spent, ") +
        kRecencyDays +
        " AS r FROM customers c LEFT JOIN agg a ON a.customer_id = c.id "
        "WHERE c.id > ?3 AND c.id <= ?4), "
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
    core.db().runTransaction({{sql, json::array({now, utcStamp(now), lo, hi})}});
}

}  // namespace

void runRfmTagging(Core& core) {
    // An empty table ends here, without a transaction or a request to save.
    if (core.db().queryOne("SELECT 1 AS any_row FROM customers LIMIT 1").is_null()) return;
    tagRange(core, std::numeric_limits<std::int64_t>::min(),
             std::numeric_limits<std::int64_t>::max());
}

json runRfmTaggingStep(Core& core, std::int64_t afterId, std::int64_t limit) {
    // The limit applies to ids in order and MAX takes the last of them, so gaps between ids do not
    // shrink a step. A limit of 0 finds none and returns null as if finished.
    const json last = core.db().queryOne(
        "SELECT MAX(id) AS id FROM (SELECT id FROM customers WHERE id > ? ORDER BY id LIMIT ?)",
        json::array({afterId, limit}));
    // MAX over no rows still gives one row, holding null, so the field must be tested as well.
    if (last.is_null() || last["id"].is_null()) return nullptr;
    const std::int64_t hi = last["id"].get<std::int64_t>();
    tagRange(core, afterId, hi);
    return hi;
}

json getRFMTagCounts(Core& core) {
    const auto now = static_cast<double>(core.ports().clock->nowUtcSeconds());
    // Grouped here: the engine sorted every bill by name first, which cost more than the walk.
    struct Group {
        std::int64_t bills = 0;
        double spent = 0;
        std::string latest;  // the greatest stamp, as MAX() compares text
        bool stamped = false;
    };
    std::unordered_map<std::string, Group> groups;
    core.db().each(
        "SELECT customer_name, net_amount, created_at FROM bills WHERE status != 'VOID' AND "
        "customer_name IS NOT NULL AND customer_name != ''",
        json::array(), [&groups](sqlite3_stmt* st) {
            Group& g = groups[std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                          static_cast<std::size_t>(sqlite3_column_bytes(st, 0)))];
            ++g.bills;
            g.spent += sqlite3_column_double(st, 1);
            // A stamp that is not text is passed over, though the bill still counts toward the
            // number and the spend.
            if (sqlite3_column_type(st, 2) == SQLITE_TEXT) {
                const std::string_view stamp(
                    reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                    static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
                if (!g.stamped || stamp > g.latest) g.latest.assign(stamp);
                g.stamped = true;
            }
        });

    std::unordered_map<std::string, std::int64_t> counts;
    for (const auto& [name, g] : groups) {
        std::optional<std::int64_t> latest;
        if (g.stamped) {
            // A stamp plainStampSeconds cannot read goes to the engine's unixepoch; if that gives
            // null as well, latest stays empty.
            latest = plainStampSeconds(g.latest.data(), g.latest.size());
            if (!latest) {
                const json row =
                    core.db().queryOne("SELECT unixepoch(?) AS s", json::array({g.latest}));
                if (row["s"].is_number()) latest = row["s"].get<std::int64_t>();
            }
        }
        // A bill without a readable stamp is neither recent nor long gone.
        const std::optional<double> days =
            latest ? std::optional<double>((now - static_cast<double>(*latest)) / 86400.0)
                   : std::nullopt;
        // New is also the group for whatever fits nowhere else. 3 days, 5 bills and 5000 make a
        // VIP, 3 days and 4 bills a Regular, 61 days At Risk; 45 days falls between the limits and
        // stays New however many bills there are.
        const char* tag = "New";
        if (days && *days <= 7 && g.bills >= 5 && g.spent >= 5000)
            tag = "VIP";
        else if (days && *days <= 30 && g.bills >= 2)
            tag = "Regular";
        else if (days && *days > 60)
            tag = "At Risk";
        ++counts[tag];
    }
    json out = json::array();
    for (const auto& t : kTags)
        if (const auto found = counts.find(t.tag); found != counts.end())
            out.push_back({{"name", t.name}, {"value", found->second}, {"color", t.color}});
    return out;
}

}  // namespace sv::customers
