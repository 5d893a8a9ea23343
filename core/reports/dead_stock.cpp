#include "reports/dead_stock.h"

#include "common/stamps.h"

namespace sv::reports {

json getDeadStock(Core& core, std::int64_t idleDays) {
    // A product sold on or after the local day `idleDays - 1` days ago cannot be idle that long,
    // so only the few bills since then are read in bulk; the last sale of every other product
    // comes from its own lines through the product index.
    // Each step is materialized so the last-sale lookup runs once per product; the bills of the
    // recent days are found through their stamp.
    return core.db().query(
        "WITH recent AS MATERIALIZED (SELECT i.product_id FROM bills b CROSS JOIN bill_items i ON "
        "i.bill_id = b.id WHERE b.created_at >= datetime(?1, '-' || (?2 - 1) || ' days', 'utc') "
        "AND i.product_id IS NOT NULL), idle AS MATERIALIZED (SELECT p.id, p.name, "
        "p.stock_quantity, p.mrp, p.created_at, (SELECT MAX(b.created_at) FROM bill_items i JOIN "
        "bills b ON b.id = i.bill_id WHERE i.product_id = p.id) AS last_sale FROM products p "
        "WHERE p.stock_quantity > 0 AND p.id NOT IN (SELECT product_id FROM recent)), aged AS "
        "MATERIALIZED (SELECT *, CAST(julianday(?1) - julianday(" +
            localDateOf("COALESCE(last_sale, created_at)") +
            ") AS INTEGER) AS days_idle FROM idle) SELECT id, name, stock_quantity, mrp, "
            "datetime(last_sale, 'localtime') AS last_sold_date, days_idle FROM aged WHERE "
            "days_idle >= ?2 ORDER BY days_idle DESC, id",
        json::array({localToday(core), idleDays}));
}

}  // namespace sv::reports
