// The bill engine of the billService: a sale in one transaction, its void, and reading one bill.
#pragma once

#include <cstdint>

#include "common/core.h"
#include "sales/bill_statements.h"

namespace sv::sales {

// The sale in one transaction, then the loyalty follow-ups and the audit row. Once the sale has
// committed it is reported as made: a failure of any later step is logged as a warning
// "[bills] Non-critical side-effect failed: ..." and the new bill row is still returned.
// A failure before or inside the transaction fails with the engine's message, nothing written.
json createBill(Core& core, const BillInput& input);

// Fails with "Bill not found" or "Bill is already voided" before writing anything.
void voidBill(Core& core, std::int64_t billId);

json getBillById(Core& core, std::int64_t billId);
json getBillItems(Core& core, std::int64_t billId);

}  // namespace sv::sales
