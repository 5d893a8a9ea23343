// The bill engine of the billService: a sale in one transaction, its void, and reading one bill.
#pragma once

#include <cstdint>
#include <string>

#include "common/core.h"
#include "sales/bill_statements.h"

namespace sv::sales {

// The sale in one transaction, then the loyalty follow-ups and the audit row. Once the sale has
// committed it is reported as made: a failure of any later step is logged as a warning
// "[bills] Non-critical side-effect failed: ..." and the new bill row is still returned.
// A failure before or inside the transaction fails with the engine's message, nothing written.
json createBill(Core& core, const BillInput& input);

// Voids the bill and writes its VOID_BILL audit row (number, amount, reason) in one transaction.
// Fails with "A void needs a reason", "Bill not found" or "Bill is already voided" before
// writing anything. `actingUser` is who voided it, as the audit row holds it.
void voidBill(Core& core, std::int64_t billId, const std::string& reason, const json& actingUser);

json getBillById(Core& core, std::int64_t billId);
json getBillItems(Core& core, std::int64_t billId);

}  // namespace sv::sales
