// Removing the shop's business data while keeping users, settings, loyalty rates, expense
// categories and budgets. The audit trail stays, except on a factory reset.
#pragma once

#include <vector>

#include "common/core.h"

namespace sv {

// The statements that empty the business tables, children before parents, and reset their id
// sequences so new rows start at 1. With `withAuditTrail` (the factory reset) the audit trail is
// emptied too. Meant to run inside a caller's transaction.
std::vector<Step> wipeBusinessDataSteps(bool withAuditTrail = false);

// Runs those statements in one transaction; on any error nothing is deleted.
void wipeBusinessData(Core& core, bool withAuditTrail = false);

}  // namespace sv
