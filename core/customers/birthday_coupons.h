// Birthday coupons: 10 % off (cap 200) for customers whose birthday is today, once a day.
#pragma once

#include <string>

#include "customers/coupons.h"

namespace sv::customers {

// Customers whose dob (YYYY-MM-DD) has the month and day of `date`; a 29 February birthday
// also matches 28 February, every year.
json getBirthdayCustomers(Core& core, const std::string& date);

// One coupon per customer unless that customer already got a birthday coupon created on
// `date`; each gets the code "BDAY-{NAME}-{6 characters}". The coupons made, with final codes.
json issueBirthdayCoupons(Core& core, const json& customers, const std::string& date,
                          const CouponCreator& creator = createCoupon);

// Today's (UTC) birthday coupons.
json runDailyBirthdayCoupons(Core& core);

}  // namespace sv::customers
