// Stock that sits on the shelf without selling: products in stock whose last bill (voided ones
// count, the goods left the shelf once) or, when never sold, whose creation lies at least a
// number of days back. Days are the shop's local calendar days.
#pragma once

#include <cstdint>

#include "common/core.h"

namespace sv::reports {

// Rows {id, name, stock_quantity, mrp, last_sold_date, days_idle}, longest idle first.
// `last_sold_date` is the last bill's local stamp ("YYYY-MM-DD HH:MM:SS"), null when never sold;
// `days_idle` the local days from that day (or the product's creation day) to today.
json getDeadStock(Core& core, std::int64_t idleDays);

}  // namespace sv::reports
