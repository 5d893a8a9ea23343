/*
 * Computes the loyalty screen's figures in SQL: the share of returning buyers, points over time,
 * and customers per tier. Periods are given as local calendar days while stamps are stored in UTC,
 * so each query with a period converts between the two. The activity query builds its own list of
 * time slots and joins the ledger to it, which is how quiet periods still appear.
 */
#include "customers/loyalty_insight.h"

#include "common/numbers.h"
#include "common/stamps.h"

namespace sv::customers {
namespace {

// A month by the hour is the longest a chart of this kind is asked for; beyond that a typo
// in a date would build thousands of empty buckets.
constexpr int kMaxBuckets = 31 * 24;

// Without COALESCE a null status would make the comparison null and drop the bill. The text
// expects the bills table under the alias b.
const std::string kNotVoid = "COALESCE(b.status, '') != 'VOID'";

}  // namespace

// The inner query lists each buyer of the period once, and EXISTS yields 1 or 0 for an earlier
// bill, so the sum counts returning buyers. With 8 buyers, 2 of them seen before, the rate is 25.
json getLoyaltyRetention(Core& core, const std::string& from, const std::string& to) {
    // ?1 and ?2 are the local days; the period starts at the first one's local midnight.
    const json row = core.db().queryOne(
        "SELECT COUNT(*) AS buyers, COALESCE(SUM(EXISTS (SELECT 1 FROM bills b WHERE "
        "b.customer_id = x.customer_id AND b.created_at < datetime(?1, 'utc') AND " +
            kNotVoid + ")), 0) AS back FROM (SELECT DISTINCT b.customer_id FROM bills b WHERE " +
            localDaysBetween("b.created_at") + " AND b.customer_id IS NOT NULL AND " + kNotVoid +
            ") x",
        json::array({from, to}));
    const double buyers = asNumber(row["buyers"]).value_or(0);
    const double returning = asNumber(row["back"]).value_or(0);
    return {{"buyers", buyers},
            {"returning", returning},
            {"rate", buyers > 0 ? json(returning / buyers * 100) : json(nullptr)}};
}

json getLoyaltyActivity(Core& core, const std::string& from, const std::string& to,
                        const std::string& unit) {
    const bool hourly = unit == "hour";
    if (!hourly && unit != "day") throw Error("Activity is grouped by day or by hour");
    // Both end days count: the 1st to the 7th is 6 + 1 = 7. An end before the start gives 0 or
    // less and is refused below.
    const json span =
        core.db().queryOne("SELECT CAST(julianday(?2) - julianday(?1) AS INTEGER) + 1 AS days",
                           json::array({from, to}));
    const auto days = asNumber(span["days"]);
    if (!days || *days < 1) throw Error("Invalid activity period");
    // By the hour, 31 days make 744 buckets and pass, while 32 make 768 and fail. By the day, up
    // to 744 days are allowed.
    if (*days * (hourly ? 24 : 1) > kMaxBuckets) throw Error("Activity period is too long");

    // Every bucket of the period, then each ledger row's local day (and hour) joined to it.
    const std::string bucketOf = hourly ? "strftime('%Y-%m-%d %H:00', rt.created_at, 'localtime')"
                                        : localDateOf("rt.created_at");
    // The recursion tests the slot it extends, so the last one is 23:00 of the end day, or the end
    // day itself; one day by the hour gives 24 slots. The labels must match bucketOf character for
    // character, or the join finds nothing.
    const std::string buckets =
        hourly ? "WITH RECURSIVE slots(t) AS (SELECT datetime(?1) UNION ALL SELECT datetime(t, "
                 "'+1 hour') FROM slots WHERE t < datetime(?2, '+23 hours')), keys AS (SELECT "
                 "strftime('%Y-%m-%d %H:00', t) AS bucket FROM slots) "
               : "WITH RECURSIVE slots(t) AS (SELECT date(?1) UNION ALL SELECT date(t, '+1 day') "
                 "FROM slots WHERE t < date(?2)), keys AS (SELECT t AS bucket FROM slots) ";
    // The slots are on the left of the join, so those without ledger rows stay and COALESCE fills
    // in zeros. A comparison is 1 or 0 in SQLite, so summing it counts redemptions. Zero-padded
    // labels sort by time even as text.
    return core.db().query(
        buckets + ", points AS (SELECT " + bucketOf +
            " AS bucket, SUM(CASE WHEN rt.type IN ('EARN', 'REFERRAL', 'MILESTONE') THEN "
            "rt.points ELSE 0 END) AS issued, SUM(CASE WHEN rt.type = 'REDEEM' THEN "
            "ABS(rt.points) ELSE 0 END) AS redeemed, SUM(rt.type = 'REDEEM') AS redemptions "
            "FROM reward_transactions rt WHERE " +
            localDaysBetween("rt.created_at") +
            " GROUP BY 1) SELECT k.bucket, COALESCE(p.issued, 0) AS issued, "
            "COALESCE(p.redeemed, 0) AS redeemed, COALESCE(p.redemptions, 0) AS redemptions "
            "FROM keys k LEFT JOIN points p ON p.bucket = k.bucket ORDER BY k.bucket",
        json::array({from, to}));
}

json getLoyaltyTierCounts(Core& core) {
    const json rows = core.db().query(
        "SELECT CASE WHEN loyalty_tier IN ('Silver', 'Gold', 'Platinum') THEN loyalty_tier "
        "ELSE 'Bronze' END AS tier, COUNT(*) AS n FROM customers GROUP BY 1");
    // GROUP BY returns no row for a tier without customers, so all four start at 0. The CASE also
    // sends a null tier to Bronze, so the loop adds no fifth key.
    json out = {{"Bronze", 0}, {"Silver", 0}, {"Gold", 0}, {"Platinum", 0}};
    for (const auto& r : rows) out[r["tier"].get<std::string>()] = r["n"];
    return out;
}

}  // namespace sv::customers
