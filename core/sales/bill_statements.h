// The statement lists of a sale and of a void, in the order the bill engine runs them.
#pragma once

#include <string>
#include <vector>

#include "common/core.h"
#include "sales/bill_math.h"

namespace sv::sales {

// Everything createBill writes, as the caller passed it and as computeTotals worked it out.
struct BillInput {
    std::vector<BillLine> lines;
    json salesmanId;  // id or null
    std::string salesmanName;
    double commissionPct = 0;
    std::string paymentMode = "CASH";
    double cashReceived = 0;
    json customerId;  // id or null (walk-in)
    std::string customerName;
    json couponId;  // id or null
    std::string couponCode;
    double couponDiscount = 0;
    double pointsRedeemed = 0;
    double pointsDiscount = 0;
    bool sendWhatsapp = false;
    json actingUser = "SYSTEM";
};

// The notes of the points ledger: "Purchase ₹1,180.00 → +1180 pts" and
// "Redeemed 100 pts → ₹25.00 discount", amounts through the amount formatter.
std::string earnNote(AmountFormatterPort& amount, double payable, double points);
std::string redeemNote(AmountFormatterPort& amount, double points, double discount);

// Index of the bills insert in the list below (its row id is the new bill's).
inline constexpr std::size_t kBillInsertStep = 0;

// One sale's writes, in one transaction: the bill, its items with their stock changes, the earned
// and redeemed points, the coupon use. `stamp` is the sale's UTC time stamp; `amount` formats the
// notes.
std::vector<Step> saleStatements(const BillInput& in, const BillTotals& t, const std::string& stamp,
                                 AmountFormatterPort& amount);

// The row the bills insert writes, for when the stored row cannot be read back.
json builtBillRow(const BillInput& in, const BillTotals& t, std::int64_t id,
                  const std::string& stamp);

// A void's writes: the bill marked voided, its stock given back, the customer's spend and visit
// taken back, its coupon use released (the caller appends the points reversal).
std::vector<Step> voidStatements(const json& bill, const json& items, const std::string& stamp);

}  // namespace sv::sales
