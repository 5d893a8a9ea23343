/*
 * Turns the cart's JSON into typed lines and adds them up into the totals of a sale. readLines
 * validates the fields it uses and throws on the first bad line, so computeTotals works on plain
 * numbers and has no failure path of its own. Neither touches the database; the point rates are
 * handed in by the caller.
 */
#include "sales/bill_math.h"

#include <algorithm>
#include <cmath>

namespace sv::sales {
namespace {

// A missing key and an explicit null are treated alike: an error when required, otherwise the
// fallback. Text such as "12" is rejected, not converted.
double number(const json& line, const char* key, double fallback, bool required) {
    const auto it = line.find(key);
    if (it == line.end() || it->is_null()) {
        if (required) throw Error(std::string("Cart line without ") + key);
        return fallback;
    }
    if (!it->is_number()) throw Error(std::string("Cart line ") + key + " must be a number");
    return it->get<double>();
}

}  // namespace

std::vector<BillLine> readLines(const json& lines) {
    if (!lines.is_array()) throw Error("Cart lines must be a list");
    std::vector<BillLine> out;
    out.reserve(lines.size());
    for (const json& line : lines) {
        if (!line.is_object()) throw Error("Cart line must be a record");
        BillLine l;
        const auto id = line.find("product_id");
        if (id == line.end() || !id->is_number()) throw Error("Cart line without product_id");
        l.productId = *id;
        const auto name = line.find("product_name");
        // A name that is missing or not text becomes empty instead of stopping the sale.
        l.productName = name != line.end() && name->is_string() ? name->get<std::string>() : "";
        l.quantity = number(line, "quantity", 0, true);
        l.mrp = number(line, "mrp", 0, false);
        l.sellingPrice = number(line, "selling_price", 0, true);
        l.purchasePrice = number(line, "purchase_price", 0, false);
        l.discount = number(line, "discount", 0, false);
        l.gstRate = number(line, "gst_rate", 0, false);
        out.push_back(std::move(l));
    }
    return out;
}

BillTotals computeTotals(const std::vector<BillLine>& lines, double cashReceived,
                         double couponDiscount, double pointsRedeemed, double pointsDiscount,
                         bool withCustomer, const PointRates& rates) {
    BillTotals t;
    for (const auto& l : lines) {
        t.gross += l.mrp * l.quantity;
        t.net += l.net();
        t.gst += l.gst();
    }
    t.pointsDiscount = pointsDiscount;
    if (pointsRedeemed > 0) {
        const double rate = rates.rupeesPerPoint;
        // A discount given by the caller wins; only a zero is filled in, so 100 points at 0.25
        // become 25 rupees.
        if (t.pointsDiscount == 0) t.pointsDiscount = pointsRedeemed * rate;
        // Charges only the points the discount uses, rounded up: 10.10 rupees at 0.25 is 40.4, so
        // 41 of 100 points. The minimum keeps rounding from charging more than was redeemed, and a
        // zero rate skips the division.
        t.pointsCharged = rate > 0 ? std::min(pointsRedeemed, std::ceil(t.pointsDiscount / rate))
                                   : pointsRedeemed;
    }
    // GST comes from the line nets, so coupon and points lower the payable but not the tax: 100 -
    // 10 - 5 + 18 = 103.
    t.payable = std::max(0.0, t.net - couponDiscount - t.pointsDiscount + t.gst);
    t.totalDiscount = (t.gross - t.net) + couponDiscount + t.pointsDiscount;
    t.change = std::max(0.0, cashReceived - t.payable);
    // Part points are dropped: 103.75 at one point per rupee earns 103.
    t.pointsEarned = withCustomer ? std::floor(t.payable * rates.pointsPerRupee) : 0;
    return t;
}

}  // namespace sv::sales
