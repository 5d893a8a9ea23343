// The salesmanService: salesmen records and their commission figures for today.
//
// The `pin` column holds a PIN verifier (access/pin_verifier.h), never the PIN; no result of this
// service carries the column.
#pragma once

#include <cstdint>

#include "common/core.h"

namespace sv::staff {

// Active salesmen ordered by name.
json getActiveSalesmen(Core& core);

// Inserts one salesman from the record's name, phone, pin (drawn when absent), base_salary,
// default_commission_pct, the four allocation percentages and custom_order_pct (0 when absent).
// A given PIN must be four digits ("PIN must be exactly 4 digits").
void addSalesman(Core& core, const json& record);

// Writes only the known keys of the record, in the record's order; nothing when none is present.
void updateSalesman(Core& core, std::int64_t id, const json& record);

void deactivateSalesman(Core& core, std::int64_t id);

// Every active salesman with today_sales, today_bills and today_commission over the bills whose
// local calendar date is today (the clock port's), voided bills left out; by today_sales, highest
// first.
json getSalesmenTodayStats(Core& core);

}  // namespace sv::staff
