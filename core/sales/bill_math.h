// The sums of a sale: what createBill computes from the cart before it writes anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/database.h"

namespace sv::sales {

// One cart line as the bill engine reads it (the cart's other fields are not needed here).
struct BillLine {
    json productId;
    std::string productName;
    double quantity = 0;
    double mrp = 0;
    double sellingPrice = 0;
    double purchasePrice = 0;  // 0 when the line has none
    double discount = 0;       // rupees per unit
    double gstRate = 0;        // percent

    double net() const { return (sellingPrice - discount) * quantity; }
    double gst() const { return net() * gstRate / 100; }
};

// Reads the cart lines; fails with a clear message when the list or a line is malformed.
std::vector<BillLine> readLines(const json& lines);

struct BillTotals {
    double gross = 0;           // G: sum of mrp × quantity
    double net = 0;             // N: sum of the line nets
    double gst = 0;             // T: sum of the line GST
    double pointsDiscount = 0;  // D, after the rate filled in a missing discount
    double pointsCharged = 0;   // points taken off the customer's balance
    double payable = 0;         // P = max(0, N − coupon − D + T)
    double totalDiscount = 0;   // (G − N) + coupon + D
    double change = 0;          // max(0, cash − P)
    double pointsEarned = 0;    // E
};

struct PointRates {
    double rupeesPerPoint = 0.25;
    double pointsPerRupee = 1;
};

// The sums of a sale, computed before anything is written. `rates` are read only as needed by the
// caller (rupeesPerPoint when points are redeemed, pointsPerRupee with a customer).
BillTotals computeTotals(const std::vector<BillLine>& lines, double cashReceived,
                         double couponDiscount, double pointsRedeemed, double pointsDiscount,
                         bool withCustomer, const PointRates& rates);

}  // namespace sv::sales
