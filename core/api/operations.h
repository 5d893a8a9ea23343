// Each subsystem adds its operations to the registry here.
#pragma once

#include "api/registry.h"

namespace sv {

void registerDataOperations(Registry& registry);
void registerAccessOperations(Registry& registry);
void registerInventoryOperations(Registry& registry);
void registerCustomerOperations(Registry& registry);
void registerSalesOperations(Registry& registry);
void registerStaffOperations(Registry& registry);
void registerExpenseOperations(Registry& registry);
void registerReportOperations(Registry& registry);

}  // namespace sv
