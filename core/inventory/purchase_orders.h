// The purchaseOrderService: orders to suppliers and the goods receipts against them. An order is
// "DRAFT" until every line has been received in full, then "RECEIVED".
#pragma once

#include <cstdint>
#include <string>

#include "common/core.h"

namespace sv::inventory {

// Every order with its supplier's name as `supplier_name`, newest first.
json getPurchaseOrders(Core& core);

// One transaction: the order (`supplier_id`, "DRAFT", total = sum of quantity x purchase_price)
// and one `po_items` row per item of `items` (`product_id`, `quantity`, `purchase_price`), in the
// given order. A quantity must be a whole number of at least 1 and a price at least 0.
void createPurchaseOrder(Core& core, const json& record);

// Sets "DRAFT" or "RECEIVED"; any other status is refused.
void setPurchaseOrderStatus(Core& core, std::int64_t orderId, const std::string& status);

// The order's lines with the product's name as `product_name`.
json getPurchaseOrderItems(Core& core, std::int64_t orderId);

// One transaction: per receipt line (`id` of the order's `po_items` row, `received`,
// `product_id`, optional `purchase_price`) the line's received quantity and the product's stock
// rise by `received`, and the product's cost becomes the line's price (the order's price when
// none is given), also for a line received with 0; then the order becomes "RECEIVED" when every
// line has arrived in full. A negative or fractional quantity, or a line of another order, is
// refused before anything is written.
void receivePurchaseOrder(Core& core, std::int64_t orderId, const json& lines);

}  // namespace sv::inventory
