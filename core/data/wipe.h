// Removing the shop's business data while keeping users, settings, loyalty rates, expense
// categories and budgets.
#pragma once

#include <vector>

#include "common/core.h"

namespace sv {

// The statements that empty the business tables, children before parents, and reset their id
// sequences so new rows start at 1. Meant to run inside a caller's transaction.
std::vector<Step> wipeBusinessDataSteps();

// Runs those statements in one transaction; on any error nothing is deleted.
void wipeBusinessData(Core& core);

}  // namespace sv
