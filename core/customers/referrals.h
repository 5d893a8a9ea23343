// Referrals: recording who referred a customer, and the referrer's reward.
//
// A referrer is recorded by phone: `referrer_phone` in the records of createCustomer and
// updateCustomer, and the optional fourth argument of findOrCreateCustomer. The phone must
// belong to another existing customer; a blank phone records none (on an edit: clears it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/core.h"

namespace sv::customers {

// The referrer's id for the typed phone, or null when it is blank. Fails when no customer has
// that phone or when it is the customer's own (`ownPhone`, or the row `selfId`).
json resolveReferrer(Core& core, const json& referrerPhone, const std::string& ownPhone,
                     std::optional<std::int64_t> selfId);

// After the customer's first bill: the referrer gets `referral_award_points` in one transaction
// (ledger row and balance together). Nothing when there is no referrer, or the referrer's row is
// gone (a ledger row without its customer would break balance = ledger sum).
void processReferralReward(Core& core, std::int64_t customerId, const json& billId);

}  // namespace sv::customers
