// A generated demo store: suppliers, catalogue, staff, customers, three months of bills with
// their points, six months of expenses, in place of the shop's business data.
#pragma once

#include <cstdint>

#include "common/core.h"

namespace sv {

// Replaces the business data with a store drawn from `seed` (the same seed and clock give the
// same store) in one transaction; on any error nothing changes. Then re-segments the customers,
// a step whose failure is only logged. Returns the rows written: suppliers, products, salesmen,
// customers, bills, billItems, voidedBills, expenses, and the seed.
json generateDemoStore(Core& core, std::uint64_t seed);

}  // namespace sv
