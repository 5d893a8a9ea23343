// The loyalty screen's computed figures: repeat buyers, points per day or hour, members per tier.
#pragma once

#include <string>

#include "common/core.h"

namespace sv::customers {

// Of the customers with a bill that is not void on the local days from..to, how many had one
// before the first of those days: {buyers, returning, rate} with rate a percentage, or null when
// nobody bought.
json getLoyaltyRetention(Core& core, const std::string& from, const std::string& to);

// Points issued (earned, referral, milestone) and redeemed, with the number of redemptions, in
// every local day from..to ("day") or every local hour of those days ("hour"), empty buckets
// included, oldest first. Buckets are "YYYY-MM-DD" or "YYYY-MM-DD HH:00".
json getLoyaltyActivity(Core& core, const std::string& from, const std::string& to,
                        const std::string& unit);

// Customers per tier, every tier listed; a tier outside the four counts as Bronze.
json getLoyaltyTierCounts(Core& core);

}  // namespace sv::customers
