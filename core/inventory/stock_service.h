// Stock movements with a record of why (adjustments), and the stock nothing has sold lately.
#pragma once

#include "common/core.h"

namespace sv::inventory {

// Adds the record's `quantity_change` (cut to a whole number towards zero) to the product's stock
// and writes its `stock_adjustments` row with `reason`, in one transaction. A decrease reads the
// stored stock first and is refused when the product is missing ("Product with id {id} not
// found.") or the stock would fall below zero ("Insufficient stock. Current: {stock}, Requested
// reduction: {n}."). An increase of a missing product still writes its adjustment row.
void adjustStock(Core& core, const json& record);

// Products in stock that are on no bill item of a bill made since the start of the local day 30
// days before today; voided bills count as sales here.
json getUnsoldInStockProducts(Core& core);

}  // namespace sv::inventory
