// The bill engine of the billService: a sale in one transaction, its void, and reading one bill.
#pragma once

#include <cstdint>

#include "api/session.h"
#include "sales/bill_statements.h"

namespace sv::sales {

// The sale in one transaction, then the loyalty follow-ups and the audit row. Once the sale has
// committed it is reported as made: a failure of any later step is logged as a warning
// "[bills] Non-critical side-effect failed: ..." and the new bill row is still returned.
// A failure before or inside the transaction fails with the engine's message, nothing written.
json createBill(Session& session, const BillInput& input);

// Fails with "Bill not found" or "Bill is already voided" before writing anything.
void voidBill(Session& session, std::int64_t billId);

json getBillById(Session& session, std::int64_t billId);
json getBillItems(Session& session, std::int64_t billId);

}  // namespace sv::sales
