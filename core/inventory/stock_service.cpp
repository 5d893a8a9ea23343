#include "inventory/stock_service.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/numbers.h"
#include "common/stamps.h"

namespace sv::inventory {
namespace {

// Far beyond any shop's count, and small enough that a whole number of units stays exact.
constexpr double kMaxUnits = 1e12;

const json& member(const json& record, const char* key) {
    static const json absent;
    const auto it = record.find(key);
    return it == record.end() ? absent : *it;
}

}  // namespace

void adjustStock(Core& core, const json& record) {
    if (!record.is_object()) throw Error("The stock adjustment must be a record");
    const json& productField = member(record, "product_id");
    const json& changeField = member(record, "quantity_change");
    const json& reasonField = member(record, "reason");
    if (!productField.is_number()) throw Error("The stock adjustment needs a product id");
    if (!changeField.is_number()) throw Error("Quantity change must be a number");
    if (!reasonField.is_null() && !reasonField.is_string())
        throw Error("The reason for the adjustment must be text");

    const auto productId = asId(productField).value_or(0);
    // The dialog reads its entry as a whole number with the fraction cut off; so does the core.
    const double change = std::trunc(changeField.get<double>());
    if (change == 0) throw Error("Quantity change cannot be zero");
    if (std::fabs(change) > kMaxUnits) throw Error("Quantity change is too large");
    const auto units = static_cast<std::int64_t>(change);

    if (units < 0) {
        const json row = core.db().queryOne("SELECT stock_quantity FROM products WHERE id = ?",
                                            json::array({productId}));
        if (row.is_null())
            throw Error("Product with id " + std::to_string(productId) + " not found.");
        const json& stock = row["stock_quantity"];
        const double current = asNumber(stock).value_or(0);
        if (current + static_cast<double>(units) < 0)
            throw Error("Insufficient stock. Current: " + numberText(stock) +
                        ", Requested reduction: " + std::to_string(std::llabs(units)) + ".");
    }

    const std::string stamp = nowStamp(core);
    core.db().runTransaction({
        {"UPDATE products SET stock_quantity = stock_quantity + ?, updated_at = ? WHERE id = ?",
         json::array({units, stamp, productId})},
        // No foreign keys are enforced: an increase for a missing product keeps its record.
        {"INSERT INTO stock_adjustments (product_id, quantity_change, reason, created_at) "
         "VALUES (?, ?, ?, ?)",
         json::array({productId, units, reasonField.is_string() ? reasonField : json(""), stamp})},
    });
}

json getUnsoldInStockProducts(Core& core) {
    // From the start of the local day 30 days ago, as its UTC stamp, so the bills index serves it.
    return core.db().query(
        "SELECT p.* FROM products p WHERE p.stock_quantity > 0 AND p.id NOT IN ("
        "SELECT bi.product_id FROM bill_items bi JOIN bills b ON b.id = bi.bill_id "
        "WHERE b.created_at >= datetime(?1, '-30 days', 'utc') AND bi.product_id IS NOT NULL) "
        "ORDER BY p.name, p.id",
        json::array({localToday(core)}));
}

}  // namespace sv::inventory
