/*
 * Runs the loyalty side of a sale: finds or registers the customer, sums and lists the points
 * ledger, sets tiers and hands out milestone coupons. Points live in two places, the
 * reward_transactions ledger and the loyalty_points column of customers, and the reversal
 * statements change both together. Tier thresholds and coupon values are read through loyaltyValue
 * at each call, so a changed rate applies from the next one. Milestones create a coupon first and
 * then record it in the ledger with zero points.
 */
#include "customers/loyalty.h"

#include <cmath>

#include "common/money.h"
#include "common/numbers.h"
#include "common/stamps.h"
#include "customers/coupons.h"
#include "customers/loyalty_config.h"
#include "customers/referrals.h"
#include "data/text.h"

namespace sv::customers {
namespace {

constexpr double kSpendStep = 10000;

// The fixed ending suits its one caller, which passes multiples of 10 only: 10th, 20th, 110th.
std::string nthVisit(double visits) {
    return numberText(json(visits)) + "th";
}

// The coupon is bound to the customer and given 30 days. Its usage limit stays at the request's
// default of 1, and no minimum bill is set.
json createMilestoneCoupon(Core& core, std::int64_t customerId, double value) {
    CouponRequest request;
    request.type = "FLAT";
    request.value = value;
    request.customerId = customerId;
    request.expiresInDays = 30;
    return createCoupon(core, request);
}

// The row carries 0 points, so it shows up in the customer's history without moving the sum in
// getPointsBalance.
void writeMilestoneNote(Core& core, std::int64_t customerId, const json& billId,
                        const std::string& note) {
    core.db().execute(
        "INSERT INTO reward_transactions (customer_id, bill_id, type, points, note, created_at) "
        "VALUES (?, ?, 'MILESTONE', 0, ?, ?)",
        json::array({customerId, billId, note, nowStamp(core)}));
}

}  // namespace

json getCustomerById(Core& core, std::int64_t id) {
    return core.db().queryOne("SELECT * FROM customers WHERE id = ?", json::array({id}));
}

// The phone is trimmed here and on insert in findOrCreateCustomer, so a number typed with blanks
// around it still finds its row.
json getCustomerByPhone(Core& core, const std::string& phone) {
    return core.db().queryOne("SELECT * FROM customers WHERE phone = ?",
                              json::array({trim(phone)}));
}

json findOrCreateCustomer(Core& core, const std::string& phone, const std::string& name,
                          const json& dob, const json& referrerPhone) {
    json existing = getCustomerByPhone(core, phone);
    // A known customer is returned untouched, and the name, birth date and referrer passed in are
    // ignored. The name check comes after this, so a returning customer can be looked up by phone
    // alone.
    if (!existing.is_null()) return existing;
    const std::string trimmedName = trim(name);
    if (trimmedName.empty()) throw Error("Customer name is required for new registration");
    const json referrer = resolveReferrer(core, referrerPhone, phone, std::nullopt);
    core.db().execute(
        "INSERT INTO customers (name, phone, dob, referrer_id) VALUES (?, ?, ?, ?)",
        json::array({trimmedName, trim(phone), dob.is_string() ? dob : json(""), referrer}));
    return getCustomerByPhone(core, phone);
}

// Adds up the ledger and does not read the loyalty_points column. A customer without ledger rows
// gets 0.
double getPointsBalance(Core& core, std::int64_t customerId) {
    const json row = core.db().queryOne(
        "SELECT COALESCE(SUM(points), 0) AS balance FROM reward_transactions WHERE customer_id = ?",
        json::array({customerId}));
    return asNumber(row["balance"]).value_or(0);
}

// Both ends are inclusive and compared as text with what date() returns, so they must be
// "YYYY-MM-DD". The left join keeps ledger rows whose customer no longer exists and shows a dash
// for name and phone.
json getAllRewardTransactions(Core& core, const std::string& from, const std::string& to) {
    // The dates a person picks are local calendar dates; stamps are UTC.
    return core.db().query(
        "SELECT rt.*, COALESCE(c.name, '—') AS customer_name, COALESCE(c.phone, '—') AS "
        "customer_phone FROM reward_transactions rt LEFT JOIN customers c ON c.id = "
        "rt.customer_id WHERE date(rt.created_at, 'localtime') BETWEEN ? AND ? "
        "ORDER BY rt.created_at DESC, rt.id DESC LIMIT 2000",
        json::array({from, to}));
}

json getCustomerRewardTransactions(Core& core, std::int64_t customerId) {
    return core.db().query(
        "SELECT * FROM reward_transactions WHERE customer_id = ? ORDER BY created_at DESC, id DESC",
        json::array({customerId}));
}

// Nothing is executed here; the caller gets the statements, each ledger row followed by the
// matching column update so the two stay equal. For a bill that earned 120 and redeemed 50, they
// write -120 and +50, and loyalty_points moves by -70 in all. A bill with neither kind of row
// gives an empty list.
std::vector<Step> buildPointsReversalOps(Core& core, std::int64_t billId) {
    Database& db = core.db();
    // Finds the bill's row of this type with the lowest id, or null when there is none.
    const auto first = [&](const char* type) {
        return db.queryOne(
            "SELECT customer_id, points FROM reward_transactions WHERE bill_id = ? AND type = ? "
            "ORDER BY id LIMIT 1",
            json::array({billId, type}));
    };
    const json earned = first("EARN");
    const json redeemed = first("REDEEM");
    const std::string stamp = nowStamp(core);
    const std::string bill = std::to_string(billId);
    std::vector<Step> ops;
    if (!earned.is_null()) {
        const double p = asNumber(earned["points"]).value_or(0);
        ops.push_back(
            {"INSERT INTO reward_transactions (customer_id, bill_id, type, points, note, "
             "created_at) VALUES (?, ?, 'EXPIRE', ?, ?, ?)",
             json::array({earned["customer_id"], billId, -p,
                          "Points reversed: bill #" + bill + " voided", stamp})});
        ops.push_back({"UPDATE customers SET loyalty_points = loyalty_points - ? WHERE id = ?",
                       json::array({p, earned["customer_id"]})});
    }
    if (!redeemed.is_null()) {
        // The absolute value makes the amount given back positive whichever sign the redemption
        // was stored with.
        const double q = std::fabs(asNumber(redeemed["points"]).value_or(0));
        ops.push_back(
            {"INSERT INTO reward_transactions (customer_id, bill_id, type, points, note, "
             "created_at) VALUES (?, ?, 'EARN', ?, ?, ?)",
             json::array({redeemed["customer_id"], billId, q,
                          "Points restored: bill #" + bill + " voided", stamp})});
        ops.push_back({"UPDATE customers SET loyalty_points = loyalty_points + ? WHERE id = ?",
                       json::array({q, redeemed["customer_id"]})});
    }
    return ops;
}

// Tested from the top down, so the thresholds must rise from silver to platinum. Reaching one
// exactly is enough: with 5000, 15000 and 50000, a spend of 15000 is Gold.
const char* tierForSpend(double lifetimeSpend, double silver, double gold, double platinum) {
    return lifetimeSpend >= platinum ? "Platinum"
           : lifetimeSpend >= gold   ? "Gold"
           : lifetimeSpend >= silver ? "Silver"
                                     : "Bronze";
}

void upgradeTierIfNeeded(Core& core, std::int64_t customerId, double lifetimeSpend) {
    const char* tier = tierForSpend(lifetimeSpend, loyaltyValue(core, "silver_threshold"),
                                    loyaltyValue(core, "gold_threshold"),
                                    loyaltyValue(core, "platinum_threshold"));
    const json customer = getCustomerById(core, customerId);
    // An unknown customer or an unchanged tier ends here without a write. The test is for equality
    // only, so any other tier is replaced by the one the spend reaches.
    if (customer.is_null() || customer["loyalty_tier"] == tier) return;
    core.db().execute("UPDATE customers SET loyalty_tier = ? WHERE id = ?",
                      json::array({tier, customerId}));
}

// spendBefore is the lifetime spend without the current bill and lifetimeSpend the one with it;
// the step count depends on that difference. The two milestones are tested independently, so one
// bill can bring both coupons.
void checkMilestones(Core& core, std::int64_t customerId, double visitCount, double lifetimeSpend,
                     double spendBefore, const json& billId) {
    const double visitValue = loyaltyValue(core, "milestone_visit_10_coupon");
    const double spendValue = loyaltyValue(core, "milestone_spend_10k_coupon");

    // Zero is excluded by hand because fmod(0, 10) is also 0.
    if (visitCount > 0 && std::fmod(visitCount, 10) == 0) {
        const json coupon = createMilestoneCoupon(core, customerId, visitValue);
        writeMilestoneNote(core, customerId, billId,
                           "🎉 " + nthVisit(visitCount) + " visit — coupon " +
                               coupon["code"].get<std::string>() + " (" +
                               wholeAmount(core, visitValue) + " off)");
    }

    // Counts whole steps on each side of the bill. Going from 9500 to 31200 moves from 0 to 3,
    // which gives one coupon and a note naming 30000. Landing exactly on 20000 counts as reaching
    // it.
    const double before = std::floor(spendBefore / kSpendStep);
    const double now = std::floor(lifetimeSpend / kSpendStep);
    // The second test matters when the earlier spend was negative: from -100 to 0 the floor rises
    // from -1 to 0 although no step was reached.
    if (now > before && lifetimeSpend > 0) {
        const json coupon = createMilestoneCoupon(core, customerId, spendValue);
        writeMilestoneNote(core, customerId, billId,
                           "🏆 " + wholeAmount(core, now * kSpendStep) +
                               " spend milestone — coupon " + coupon["code"].get<std::string>() +
                               " (" + wholeAmount(core, spendValue) + " off)");
    }
}

// ADJUST and EXPIRE rows enter neither total, so opening balances and reversals do not show here.
// COALESCE turns a period without matching rows into 0 instead of null.
json getLoyaltySummary(Core& core, const std::string& from, const std::string& to) {
    const json row = core.db().queryOne(
        "SELECT COALESCE(SUM(CASE WHEN type IN ('EARN', 'REFERRAL', 'MILESTONE') THEN points END), "
        "0) AS issued, COALESCE(SUM(CASE WHEN type = 'REDEEM' THEN ABS(points) END), 0) AS "
        "redeemed FROM reward_transactions WHERE date(created_at, 'localtime') BETWEEN ? AND ?",
        json::array({from, to}));
    return {{"totalPointsIssued", row["issued"]}, {"totalPointsRedeemed", row["redeemed"]}};
}

// Grouping is by customer id, so two customers with the same name stay apart. Rows whose customer
// is gone appear as "Unknown".
json getLoyaltyTopRedeemers(Core& core) {
    return core.db().query(
        "SELECT COALESCE(c.name, 'Unknown') AS name, ABS(SUM(rt.points)) AS redeemed_points "
        "FROM reward_transactions rt LEFT JOIN customers c ON c.id = rt.customer_id "
        "WHERE UPPER(rt.type) = 'REDEEM' GROUP BY rt.customer_id "
        "ORDER BY redeemed_points DESC LIMIT 5");
}

// A member counts as active after a single ledger row of any type and any age, an imported opening
// balance included.
std::int64_t getActiveMemberCount(Core& core) {
    return core.db()
        .queryOne("SELECT COUNT(DISTINCT customer_id) AS n FROM reward_transactions")["n"]
        .get<std::int64_t>();
}

}  // namespace sv::customers
