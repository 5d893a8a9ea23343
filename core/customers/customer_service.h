// The customer register: create, edit, delete, search and the VIP list.
#pragma once

#include <cstdint>
#include <string>

#include "api/session.h"

namespace sv::customers {

// Inserts name, phone, email, dob, anniversary, address, city ("" when absent), loyalty_tier
// (Bronze) and the referrer given by `referrer_phone`; the new row.
json createCustomer(Session& session, const json& record);
// Writes the present fields among name, phone, email, dob, anniversary, address, city,
// loyalty_tier (null as ""), and referrer_phone as referrer_id, in record order, with updated_at.
void updateCustomer(Session& session, std::int64_t id, const json& record);
void deleteCustomer(Session& session, std::int64_t id);
// At most 10: exact name, then name prefix, then phone prefix, then the rest.
json searchCustomers(Session& session, const std::string& text);
json getAllCustomers(Session& session);
// Platinum tier or a lifetime spend of at least 15,000, highest spend first.
json getVipCustomers(Session& session);

}  // namespace sv::customers
