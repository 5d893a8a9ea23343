// Each product's last sale, kept by the database itself: the latest stamp among the bills that
// have a line of the product (voided ones count: the goods left the shelf once). Triggers keep it
// equal to that maximum through every insert, update and delete of bills and their lines, so the
// idle-stock report reads one row per product instead of every line of the shop's history.
#pragma once

#include "common/core.h"

namespace sv {

// Creates the table and its triggers when missing, filling the table from the bills in the same
// transaction. A failure is logged and opening goes on (the report then fails on its own).
void keepLastSales(Core& core);

}  // namespace sv
