/*
 * Makes and voids bills, each through a single database transaction. createBill settles rates,
 * totals, coupon and time stamp first, commits the sale, and only then runs loyalty work and the
 * audit entry, whose failures are logged and swallowed. voidBill works the other way round: its
 * audit line and points reversal belong to the transaction, so they stand or fall with the void.
 * The reads at the end serve voidBill as well as outside callers.
 */
#include "sales/bill_service.h"

#include <functional>

#include "common/numbers.h"
#include "common/stamps.h"
#include "customers/loyalty.h"
#include "customers/loyalty_config.h"
#include "customers/referrals.h"
#include "data/audit.h"
#include "data/text.h"

namespace sv::sales {
namespace {

// Work after the commit: a failure is logged and never undoes or fails the sale.
bool afterCommit(Core& core, const std::function<void()>& step) {
    // The result tells the caller whether the step finished, for work that depends on it. Only
    // exceptions derived from std::exception are caught.
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        core.ports().warn(std::string("[bills] Non-critical side-effect failed: ") + e.what());
        return false;
    }
}

// An id on the input wins; the code is looked up only when there is no id. An unknown code yields
// null and does not stop the sale.
json couponIdFor(Core& core, const BillInput& in) {
    if (!in.couponId.is_null() || in.couponCode.empty()) return in.couponId;
    const json row =
        core.db().queryOne("SELECT id FROM coupons WHERE code = ?", json::array({in.couponCode}));
    return row.is_null() ? json(nullptr) : row["id"];
}

// Rates left unread keep their defaults, which is harmless because computeTotals uses each one
// under the same condition that loads it here. This runs before the commit, so an exception stops
// the sale with nothing written.
PointRates ratesFor(Core& core, const BillInput& in) {
    PointRates rates;
    if (in.pointsRedeemed > 0)
        rates.rupeesPerPoint = customers::loyaltyValue(core, "rupees_per_point");
    if (!in.customerId.is_null())
        rates.pointsPerRupee = customers::loyaltyValue(core, "points_per_rupee");
    return rates;
}

// After a customer's sale commits: tier, milestones and (on the first bill) the referral reward.
void loyaltyFollowUps(Core& core, std::int64_t customerId, std::int64_t billId, double payable) {
    // These values stand when the query gives no usable number, as if this were the customer's
    // only bill.
    double spent = payable;
    double visits = 1;
    const bool looked = afterCommit(core, [&] {
        // Both from indexes alone, so a regular's thousandth bill costs what the first did: the
        // spend from the kept bills' index (its condition stands for the status test, which it
        // spares reading each bill), the visits from the customer index.
        const json row = core.db().queryOne(
            "SELECT (SELECT SUM(net_amount) FROM bills INDEXED BY idx_bills_customer_spend WHERE "
            "status != 'VOID' AND customer_id IS NOT NULL AND customer_id = ?1) AS spent, "
            "(SELECT COUNT(*) FROM bills WHERE customer_id = ?1) AS visits",
            json::array({customerId}));
        // The spend leaves out voided bills but the visit count includes them. A customer whose
        // first bill was voided therefore has two visits on the next sale, and the referral step
        // is not run again.
        if (const auto s = asNumber(row["spent"])) spent = *s;
        if (const auto v = asNumber(row["visits"]); v && *v > 0) visits = *v;
    });
    // Without the figures a follow-up could award the wrong thing; the next sale catches up.
    if (!looked) return;
    // Each follow-up has its own guard, so a failing tier upgrade does not keep the milestones or
    // the referral from running.
    afterCommit(core, [&] { customers::upgradeTierIfNeeded(core, customerId, spent); });
    afterCommit(core, [&] {
        // The fifth argument is the spend before this sale: with 5200 spent in all and 700 payable
        // now, it is 4500.
        customers::checkMilestones(core, customerId, visits, spent, spent - payable, json(billId));
    });
    if (visits == 1)
        afterCommit(core,
                    [&] { customers::processReferralReward(core, customerId, json(billId)); });
}

}  // namespace

json createBill(Core& core, const BillInput& input) {
    // Copied because the coupon id may be filled in below.
    BillInput in = input;
    const PointRates rates = ratesFor(core, in);
    const BillTotals t =
        computeTotals(in.lines, in.cashReceived, in.couponDiscount, in.pointsRedeemed,
                      in.pointsDiscount, !in.customerId.is_null(), rates);
    in.couponId = couponIdFor(core, in);
    // Taken once, so the stored sale and the fallback row below carry the same time.
    const std::string stamp = nowStamp(core);

    std::vector<std::int64_t> insertIds;
    core.db().runTransaction(saleStatements(in, t, stamp, *core.ports().amount), &insertIds);
    // Committed: from here on the sale is made, whatever fails.
    const std::int64_t billId = insertIds.at(kBillInsertStep);

    json bill;
    afterCommit(core, [&] {
        bill = core.db().queryOne("SELECT * FROM bills WHERE id = ?", json::array({billId}));
    });
    // If reading back failed, the row is put together from the values just saved. An error here
    // would make a committed sale look failed and invite a second one.
    if (bill.is_null()) bill = builtBillRow(in, t, billId, stamp);

    if (const auto customerId = asId(in.customerId))
        loyaltyFollowUps(core, *customerId, billId, t.payable);

    afterCommit(core, [&] {
        const json number = bill.value("bill_number", json());
        const double total = asNumber(bill.value("net_amount", json())).value_or(t.payable);
        writeAudit(core, in.actingUser, "CREATE_BILL",
                   "Bill #" + (number.is_string() ? number.get<std::string>() : number.dump()) +
                       " generated successfully. Total: " + core.ports().amount->format(total) +
                       ". Points Earned: " + numberText(json(t.pointsEarned)) +
                       ", Redeemed: " + numberText(json(in.pointsRedeemed)) + ".");
    });
    return bill;
}

// Reads and checks first, then gathers the steps in one list, so a refusal or an error while they
// are being built leaves the bill as it was.
void voidBill(Core& core, std::int64_t billId, const std::string& reason, const json& actingUser) {
    // One line in the trail, whatever was typed.
    std::string why = reason;
    // Done before trimming, so a reason made only of line breaks ends up empty and is refused,
    // while "wrong\nitem" becomes "wrong item".
    for (char& c : why)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    why = trim(why);
    if (why.empty()) throw Error("A void needs a reason");
    const json bill = getBillById(core, billId);
    if (bill.is_null()) throw Error("Bill not found");
    // Stops a second void from running the reversal steps again.
    if (bill.value("status", json()) == "VOID") throw Error("Bill is already voided");
    const json items = getBillItems(core, billId);
    std::vector<Step> steps = voidStatements(bill, items, nowStamp(core));
    for (auto& step : customers::buildPointsReversalOps(core, billId))
        steps.push_back(std::move(step));
    const json number = bill.value("bill_number", json());
    // Used only in the audit text; a bill without a numeric amount is shown with 0.
    const double amount = asNumber(bill.value("net_amount", json())).value_or(0);
    steps.push_back(auditStep(
        core, actingUser, "VOID_BILL",
        "Bill " + (number.is_string() ? number.get<std::string>() : number.dump()) +
            " voided. Amount: " + core.ports().amount->format(amount) + ". Reason: " + why));
    core.db().runTransaction(steps);
}

// Gives null when there is no such bill, which voidBill turns into its "Bill not found" error.
json getBillById(Core& core, std::int64_t billId) {
    return core.db().queryOne("SELECT * FROM bills WHERE id = ?", json::array({billId}));
}

json getBillItems(Core& core, std::int64_t billId) {
    return core.db().query("SELECT * FROM bill_items WHERE bill_id = ? ORDER BY id",
                           json::array({billId}));
}

}  // namespace sv::sales
