/*
 * Builds the SQL of a sale and of a void as ordered lists of steps, each a statement with the
 * values bound to it; running them is left to the caller. In a sale the bills insert comes first,
 * because the item and points statements find the new bill through MAX(id), so the list has to run
 * in order and inside one transaction. builtBillRow gives the same inputs as json under the column
 * names, so a column added to the insert needs its twin there. A void works from the stored bill
 * and item rows instead, and undoes the sale by relative updates.
 */
#include "sales/bill_statements.h"

#include <cstdio>

#include "common/numbers.h"

namespace sv::sales {
namespace {

// The new bill inside the sale's own transaction: nothing runs between its statements.
constexpr const char* kNewBill = "(SELECT MAX(id) FROM bills)";

// A column of a stored row; null when the row lacks it.
json field(const json& row, const char* key) {
    // Uses find because indexing a const json object with a missing key is undefined behaviour.
    const auto it = row.find(key);
    return it == row.end() ? json(nullptr) : *it;
}

// Pads to five digits and grows past them: 42 gives "BILL-00042", 123456 gives "BILL-123456". The
// format has to stay the same as the printf in the bills insert, or a built row would show another
// number than the stored one.
std::string billNumber(std::int64_t id) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "BILL-%05lld", static_cast<long long>(id));
    return buf;
}

}  // namespace

std::string earnNote(AmountFormatterPort& amount, double payable, double points) {
    return "Purchase " + amount.format(payable) + " → +" + numberText(json(points)) + " pts";
}

// `points` comes in positive here, although the ledger row that carries the note holds them
// negative.
std::string redeemNote(AmountFormatterPort& amount, double points, double discount) {
    return "Redeemed " + numberText(json(points)) + " pts → " + amount.format(discount) +
           " discount";
}

std::vector<Step> saleStatements(const BillInput& in, const BillTotals& t, const std::string& stamp,
                                 AmountFormatterPort& amount) {
    std::vector<Step> steps;
    // Room for the longest list, so the vector does not grow: with three lines at most 1 + 6 + 2 +
    // 2 + 1 = 12 steps, and 13 are reserved.
    steps.reserve(2 + 2 * in.lines.size() + 5);
    // Has to stay at index kBillInsertStep. The number comes from the largest id before the insert
    // plus one, so an empty table starts at BILL-00001. The other values are bound by position, so
    // the column list and the array must change together; columns not named here, such as status,
    // take the table's defaults.
    steps.push_back(
        {"INSERT INTO bills (bill_number, salesman_id, salesman_name, commission_pct, "
         "gross_amount, total_discount, gst_amount, net_amount, payment_mode, cash_received, "
         "change_amount, customer_id, customer_name, points_earned, points_redeemed, "
         "points_discount, coupon_id, coupon_code, coupon_discount, send_whatsapp, created_at) "
         "VALUES (printf('BILL-%05d', (SELECT COALESCE(MAX(id), 0) + 1 FROM bills)), ?, ?, ?, ?, "
         "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         json::array({in.salesmanId,
                      in.salesmanName,
                      in.commissionPct,
                      t.gross,
                      t.totalDiscount,
                      t.gst,
                      t.payable,
                      in.paymentMode,
                      in.cashReceived,
                      t.change,
                      in.customerId,
                      in.customerName,
                      t.pointsEarned,
                      in.pointsRedeemed,
                      t.pointsDiscount,
                      in.couponId,
                      in.couponCode,
                      in.couponDiscount,
                      in.sendWhatsapp ? 1 : 0,
                      stamp})});

    // Price, purchase price and GST are copied onto the line, so the bill keeps them when the
    // product changes later. The stock change is bound as a negative amount: selling 3 adds -3.
    for (const auto& l : in.lines) {
        steps.push_back({std::string("INSERT INTO bill_items (bill_id, product_id, product_name, "
                                     "quantity, mrp, selling_price, purchase_price, discount, "
                                     "gst_rate, gst_amount, total) VALUES (") +
                             kNewBill + ", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         json::array({l.productId, l.productName, l.quantity, l.mrp, l.sellingPrice,
                                      l.purchasePrice, l.discount, l.gstRate, l.gst(), l.net()})});
        // No stock check: stock may go below zero.
        steps.push_back({"UPDATE products SET stock_quantity = stock_quantity + ? WHERE id = ?",
                         json::array({-l.quantity, l.productId})});
    }

    // A walk-in sale has a null customer and so writes no ledger rows, whatever points the totals
    // hold.
    const bool withCustomer = !in.customerId.is_null();
    if (withCustomer && t.pointsEarned > 0) {
        steps.push_back({std::string("INSERT INTO reward_transactions (customer_id, bill_id, type, "
                                     "points, note, created_at) VALUES (?, ") +
                             kNewBill + ", 'EARN', ?, ?, ?)",
                         json::array({in.customerId, t.pointsEarned,
                                      earnNote(amount, t.payable, t.pointsEarned), stamp})});
        steps.push_back(
            {"UPDATE customers SET loyalty_points = loyalty_points + ?, total_spent = total_spent "
             "+ ?, visit_count = visit_count + 1, last_visit = ? WHERE id = ?",
             json::array({t.pointsEarned, t.payable, stamp, in.customerId})});
    }
    // The ledger and the balance both use pointsCharged, not the pointsRedeemed kept on the bill:
    // 100 charged writes a ledger row of -100 and takes 100 off loyalty_points.
    if (withCustomer && t.pointsCharged > 0) {
        steps.push_back(
            {std::string("INSERT INTO reward_transactions (customer_id, bill_id, type, "
                         "points, note, created_at) VALUES (?, ") +
                 kNewBill + ", 'REDEEM', ?, ?, ?)",
             json::array({in.customerId, -t.pointsCharged,
                          redeemNote(amount, t.pointsCharged, t.pointsDiscount), stamp})});
        steps.push_back({"UPDATE customers SET loyalty_points = loyalty_points - ? WHERE id = ?",
                         json::array({t.pointsCharged, in.customerId})});
    }
    // SQL reads used_count as it was before the update, hence the + 1 in the CASE: with a limit of
    // 5 and 4 used, the count becomes 5 and the coupon goes inactive. A NULL limit makes the
    // comparison NULL, so the coupon stays active.
    if (!in.couponId.is_null())
        steps.push_back(
            {"UPDATE coupons SET used_count = used_count + 1, is_active = CASE WHEN "
             "used_count + 1 >= usage_limit THEN 0 ELSE 1 END WHERE id = ?",
             json::array({in.couponId})});
    return steps;
}

// The insert does not bind customer_state, status or voided_at, so their literals here have to
// agree with what the table fills in for a new bill.
json builtBillRow(const BillInput& in, const BillTotals& t, std::int64_t id,
                  const std::string& stamp) {
    // Bills are never deleted, so the largest id before the insert was id − 1.
    return json{{"id", id},
                {"bill_number", billNumber(id)},
                {"salesman_id", in.salesmanId},
                {"salesman_name", in.salesmanName},
                {"commission_pct", in.commissionPct},
                {"gross_amount", t.gross},
                {"total_discount", t.totalDiscount},
                {"gst_amount", t.gst},
                {"net_amount", t.payable},
                {"payment_mode", in.paymentMode},
                {"cash_received", in.cashReceived},
                {"change_amount", t.change},
                {"customer_id", in.customerId},
                {"customer_name", in.customerName},
                {"customer_state", "Karnataka"},
                {"points_earned", t.pointsEarned},
                {"points_redeemed", in.pointsRedeemed},
                {"points_discount", t.pointsDiscount},
                {"coupon_id", in.couponId},
                {"coupon_code", in.couponCode},
                {"coupon_discount", in.couponDiscount},
                {"send_whatsapp", in.sendWhatsapp ? 1 : 0},
                {"status", "COMPLETED"},
                {"voided_at", nullptr},
                {"created_at", stamp}};
}

// No statement here looks at the bill's status, so the list must run once per bill: a second run
// would give the stock back again. voidBill refuses a voided bill before that.
std::vector<Step> voidStatements(const json& bill, const json& items, const std::string& stamp) {
    const json id = field(bill, "id");
    std::vector<Step> steps;
    steps.push_back(
        {"UPDATE bills SET status = 'VOID', voided_at = ? WHERE id = ?", json::array({stamp, id})});
    for (const json& item : items)
        steps.push_back({"UPDATE products SET stock_quantity = stock_quantity + ? WHERE id = ?",
                         json::array({field(item, "quantity"), field(item, "product_id")})});
    // MAX with two arguments is SQLite's scalar form and stops both figures at zero: 300 spent
    // less a bill of 500 gives 0.
    if (!field(bill, "customer_id").is_null())
        steps.push_back(
            {"UPDATE customers SET total_spent = MAX(0, total_spent - ?), visit_count = MAX(0, "
             "visit_count - 1) WHERE id = ?",
             json::array({field(bill, "net_amount"), field(bill, "customer_id")})});
    // The coupon is found by the code written on the bill; a null or empty code means there is no
    // use to release.
    const json code = field(bill, "coupon_code");
    if (code.is_string() && !code.get<std::string>().empty()) {
        steps.push_back({"UPDATE coupons SET used_count = MAX(0, used_count - 1) WHERE code = ?",
                         json::array({code})});
        // Has to follow the decrement. A coupon used 5 of 5 times is at 4 by now, and 4 < 5
        // switches it on again; run earlier, 5 < 5 would leave it off.
        steps.push_back(
            {"UPDATE coupons SET is_active = 1 WHERE code = ? AND used_count < usage_limit AND "
             "is_active = 0",
             json::array({code})});
    }
    return steps;
}

}  // namespace sv::sales
