// Recency, frequency and spend: the stored segment of every customer, and the on-the-fly tag
// counts of named buyers for the reports screen.
#pragma once

#include "common/core.h"

namespace sv::customers {

// Rewrites segment, total_spent, last_visit and updated_at of every customer from their
// bills that are not void, in one transaction. One pass over the bills, not one per customer.
void runRfmTagging(Core& core);

// The same for the next `limit` customers by id after `afterId`, in one transaction: the last id
// tagged, or null when none was left. Steps let the window draw and take keys between them.
json runRfmTaggingStep(Core& core, std::int64_t afterId, std::int64_t limit);

// Bills grouped by the customer name written on them: {name, value, color} per tag present,
// in the order VIP, Regular, New, At Risk.
json getRFMTagCounts(Core& core);

}  // namespace sv::customers
