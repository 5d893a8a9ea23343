#include "sales/bill_service.h"

#include <functional>

#include "customers/common.h"
#include "customers/loyalty.h"
#include "customers/loyalty_config.h"
#include "customers/referrals.h"
#include "data/audit.h"

namespace sv::sales {
namespace {

using customers::numberText;

// Work after the commit: a failure is logged and never undoes or fails the sale.
bool afterCommit(Session& session, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        session.ports().warn(std::string("[bills] Non-critical side-effect failed: ") + e.what());
        return false;
    }
}

json couponIdFor(Session& session, const BillInput& in) {
    if (!in.couponId.is_null() || in.couponCode.empty()) return in.couponId;
    const json row = session.db().queryOne("SELECT id FROM coupons WHERE code = ?",
                                           json::array({in.couponCode}));
    return row.is_null() ? json(nullptr) : row["id"];
}

PointRates ratesFor(Session& session, const BillInput& in) {
    PointRates rates;
    if (in.pointsRedeemed > 0)
        rates.rupeesPerPoint = customers::loyaltyValue(session, "rupees_per_point");
    if (!in.customerId.is_null())
        rates.pointsPerRupee = customers::loyaltyValue(session, "points_per_rupee");
    return rates;
}

// Step 8: tier, milestones and (on the first bill) the referral reward.
void loyaltyFollowUps(Session& session, std::int64_t customerId, std::int64_t billId,
                      double payable) {
    double spent = payable;
    double visits = 1;
    const bool looked = afterCommit(session, [&] {
        const json row = session.db().queryOne(
            "SELECT SUM(CASE WHEN status != 'VOID' THEN net_amount END) AS spent, COUNT(*) AS "
            "visits FROM bills WHERE customer_id = ?",
            json::array({customerId}));
        if (const auto s = customers::asNumber(row["spent"])) spent = *s;
        if (const auto v = customers::asNumber(row["visits"]); v && *v > 0) visits = *v;
    });
    // Without the figures a follow-up could award the wrong thing; the next sale catches up.
    if (!looked) return;
    afterCommit(session, [&] { customers::upgradeTierIfNeeded(session, customerId, spent); });
    afterCommit(session, [&] {
        customers::checkMilestones(session, customerId, visits, spent, spent - payable,
                                   json(billId));
    });
    if (visits == 1)
        afterCommit(session,
                    [&] { customers::processReferralReward(session, customerId, json(billId)); });
}

}  // namespace

json createBill(Session& session, const BillInput& input) {
    BillInput in = input;
    const PointRates rates = ratesFor(session, in);
    const BillTotals t =
        computeTotals(in.lines, in.cashReceived, in.couponDiscount, in.pointsRedeemed,
                      in.pointsDiscount, !in.customerId.is_null(), rates);
    in.couponId = couponIdFor(session, in);
    const std::string stamp = customers::nowStamp(session);

    std::vector<std::int64_t> insertIds;
    session.db().runTransaction(saleStatements(in, t, stamp, *session.ports().amount), &insertIds);
    // Committed: from here on the sale is made, whatever fails.
    const std::int64_t billId = insertIds.at(kBillInsertStep);

    json bill;
    afterCommit(session, [&] {
        bill = session.db().queryOne("SELECT * FROM bills WHERE id = ?", json::array({billId}));
    });
    if (bill.is_null()) bill = builtBillRow(in, t, billId, stamp);

    if (const auto customerId = customers::asId(in.customerId))
        loyaltyFollowUps(session, *customerId, billId, t.payable);

    afterCommit(session, [&] {
        const json number = bill.value("bill_number", json());
        const double total =
            customers::asNumber(bill.value("net_amount", json())).value_or(t.payable);
        writeAudit(session, in.actingUser, "CREATE_BILL",
                   "Bill #" + (number.is_string() ? number.get<std::string>() : number.dump()) +
                       " generated successfully. Total: " + session.ports().amount->format(total) +
                       ". Points Earned: " + numberText(json(t.pointsEarned)) +
                       ", Redeemed: " + numberText(json(in.pointsRedeemed)) + ".");
    });
    return bill;
}

void voidBill(Session& session, std::int64_t billId) {
    const json bill = getBillById(session, billId);
    if (bill.is_null()) throw Error("Bill not found");
    if (bill.value("status", json()) == "VOID") throw Error("Bill is already voided");
    const json items = getBillItems(session, billId);
    std::vector<Step> steps = voidStatements(bill, items, customers::nowStamp(session));
    for (auto& step : customers::buildPointsReversalOps(session, billId))
        steps.push_back(std::move(step));
    session.db().runTransaction(steps);
}

json getBillById(Session& session, std::int64_t billId) {
    return session.db().queryOne("SELECT * FROM bills WHERE id = ?", json::array({billId}));
}

json getBillItems(Session& session, std::int64_t billId) {
    return session.db().query("SELECT * FROM bill_items WHERE bill_id = ? ORDER BY id",
                              json::array({billId}));
}

}  // namespace sv::sales
