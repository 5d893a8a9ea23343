#include "reports/dead_stock.h"

#include "common/stamps.h"

namespace sv::reports {

json getDeadStock(Core& core, std::int64_t idleDays) {
    // The kept last sale (data/last_sales.h) stands for the lines. A stamp's UTC date is at most
    // one day after its local date, so a product whose stamp's date lies past `idleDays - 1` days
    // ago cannot be idle that long; only the others pay for the conversion to local time.
    return core.db().query(
        "WITH idle AS MATERIALIZED (SELECT p.id, p.name, p.stock_quantity, p.mrp, p.created_at, "
        "s.sold_at AS last_sale FROM products p LEFT JOIN product_last_sale s ON s.product_id = "
        "p.id WHERE p.stock_quantity > 0 AND substr(COALESCE(s.sold_at, p.created_at), 1, 10) <= "
        "date(?1, (1 - ?2) || ' days')), aged AS MATERIALIZED (SELECT *, "
        "CAST(julianday(?1) - julianday(" +
            localDateOf("COALESCE(last_sale, created_at)") +
            ") AS INTEGER) AS days_idle FROM idle) SELECT id, name, stock_quantity, mrp, "
            "datetime(last_sale, 'localtime') AS last_sold_date, days_idle FROM aged WHERE "
            "days_idle >= ?2 ORDER BY days_idle DESC, id",
        json::array({localToday(core), idleDays}));
}

}  // namespace sv::reports
