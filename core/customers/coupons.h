// Coupons: codes, discounts, validation against a bill, and the card's list and edits.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/core.h"

namespace sv::customers {

// "SV-" and 6 characters from an alphabet without I, O, 0 and 1. Not checked for uniqueness.
std::string generateCouponCode(RandomPort& random);

// Percentage types (PERCENT, PERCENTAGE) capped by max_discount when it is above 0; any other
// type is flat and never more than the amount. Rounded to 2 decimals.
double computeCouponDiscount(const json& coupon, double amount);

struct CouponRequest {
    std::string type;
    double value = 0;
    double minBillAmount = 0;
    double maxDiscount = 0;
    double usageLimit = 1;
    std::optional<std::int64_t> customerId;
    std::optional<double> expiresInDays;
};

// A coupon with a generated code that no coupon has yet (10 draws); the row read back by code.
json createCoupon(Core& core, const CouponRequest& request);
using CouponCreator = std::function<json(Core&, const CouponRequest&)>;

// The checks in order: not found, deactivated, used up, expired, minimum bill, other customer.
json validateCoupon(Core& core, const std::string& code, double billAmount,
                    std::optional<std::int64_t> customerId);

// A typed code (trimmed, upper-cased) open to every customer; the new row.
json addCoupon(Core& core, const json& coupon);
// Writes the present fields among code, type, value, min_bill_amount, max_discount,
// usage_limit, expires_at, is_active, in that order.
void updateCoupon(Core& core, std::int64_t id, const json& fields);
json getCoupons(Core& core);
// The customer's own coupons that would still pass validation's first checks (active, not used
// up, not expired), soonest expiry first, those without one last.
json getCustomerActiveCoupons(Core& core, std::int64_t customerId);
void deactivateCoupon(Core& core, std::int64_t id);

}  // namespace sv::customers
