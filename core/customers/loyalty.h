// The loyalty engine: customer look-ups at the till, the points ledger, tiers, milestone
// coupons, the statements that undo a bill's points, and the loyalty screen's summaries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/core.h"

namespace sv::customers {

json getCustomerById(Core& core, std::int64_t id);
json getCustomerByPhone(Core& core, const std::string& phone);
// The customer with that phone, or a new one (name required) read back by phone.
json findOrCreateCustomer(Core& core, const std::string& phone, const std::string& name,
                          const json& dob = nullptr, const json& referrerPhone = nullptr);

// Sum of the customer's ledger rows.
double getPointsBalance(Core& core, std::int64_t customerId);
// Ledger rows of local calendar dates from..to, newest first, at most 2000.
json getAllRewardTransactions(Core& core, const std::string& from, const std::string& to);
// One customer's ledger rows, newest first.
json getCustomerRewardTransactions(Core& core, std::int64_t customerId);

// The statements a void runs in its own transaction: the earned points taken back (EXPIRE),
// then the redeemed points given back (EARN), each with its balance change.
std::vector<Step> buildPointsReversalOps(Core& core, std::int64_t billId);

// The tier a lifetime spend reaches against the silver, gold and platinum thresholds.
const char* tierForSpend(double lifetimeSpend, double silver, double gold, double platinum);
void upgradeTierIfNeeded(Core& core, std::int64_t customerId, double lifetimeSpend);
// A visit coupon on every 10th visit, and one spend coupon when the bill crosses one or more
// 10,000-rupee steps (the note names the highest).
void checkMilestones(Core& core, std::int64_t customerId, double visitCount, double lifetimeSpend,
                     double spendBefore, const json& billId);

json getLoyaltySummary(Core& core, const std::string& from, const std::string& to);
json getLoyaltyTopRedeemers(Core& core);
std::int64_t getActiveMemberCount(Core& core);

}  // namespace sv::customers
