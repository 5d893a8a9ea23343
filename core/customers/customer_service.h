// The customer register: create, edit, delete, search and the VIP list.
#pragma once

#include <cstdint>
#include <string>

#include "common/core.h"

namespace sv::customers {

// Inserts name, phone, email, dob, anniversary, address, city ("" when absent), loyalty_tier
// (Bronze) and the referrer given by `referrer_phone`; the new row.
json createCustomer(Core& core, const json& record);
// Writes the present fields among name, phone, email, dob, anniversary, address, city,
// loyalty_tier (null as ""), and referrer_phone as referrer_id, in record order, with updated_at.
void updateCustomer(Core& core, std::int64_t id, const json& record);
void deleteCustomer(Core& core, std::int64_t id);
// At most 10: exact name, then name prefix, then phone prefix, then the rest.
json searchCustomers(Core& core, const std::string& text);
json getAllCustomers(Core& core);
// Platinum tier or a lifetime spend of at least 15,000, highest spend first.
json getVipCustomers(Core& core);

}  // namespace sv::customers
