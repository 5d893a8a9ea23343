#include "data/last_sales.h"

#include <string>
#include <vector>

namespace sv {
namespace {

// The latest bill stamp of a product's lines, as MAX() gives it.
std::string latestStampOf(const std::string& product) {
    return "(SELECT MAX(b.created_at) FROM bill_items i JOIN bills b ON b.id = i.bill_id WHERE "
           "i.product_id = " +
           product + ")";
}

// Trigger body statements that set the last sale of the products `ids` (a SELECT of product ids)
// from their lines again.
std::string refresh(const std::string& ids) {
    return "DELETE FROM product_last_sale WHERE product_id IN (" + ids +
           "); INSERT INTO product_last_sale (product_id, sold_at) SELECT id, sold_at FROM "
           "(SELECT p.id, " +
           latestStampOf("p.id") + " AS sold_at FROM (SELECT DISTINCT value AS id FROM (" + ids +
           ") WHERE value IS NOT NULL) p) WHERE sold_at IS NOT NULL;";
}

std::vector<Step> creationSteps(bool fill) {
    std::vector<Step> steps = {
        // No declared type: the stamp is kept as stored, so it orders exactly as MAX() does.
        {"CREATE TABLE IF NOT EXISTS product_last_sale (product_id INTEGER PRIMARY KEY, "
         "sold_at NOT NULL)"},
        // A new line can only raise its product's last sale; this is the path of every sale.
        {"CREATE TRIGGER IF NOT EXISTS last_sale_line_added AFTER INSERT ON bill_items WHEN "
         "NEW.product_id IS NOT NULL BEGIN INSERT INTO product_last_sale (product_id, sold_at) "
         "SELECT NEW.product_id, created_at FROM bills WHERE id = NEW.bill_id AND created_at IS "
         "NOT NULL ON CONFLICT (product_id) DO UPDATE SET sold_at = excluded.sold_at WHERE "
         "excluded.sold_at > product_last_sale.sold_at; END"},
        // A removed line matters only when its bill was the latest.
        {"CREATE TRIGGER IF NOT EXISTS last_sale_line_removed AFTER DELETE ON bill_items WHEN "
         "(SELECT sold_at FROM product_last_sale WHERE product_id = OLD.product_id) <= (SELECT "
         "created_at FROM bills WHERE id = OLD.bill_id) BEGIN " +
         refresh("SELECT OLD.product_id AS value") + " END"},
        {"CREATE TRIGGER IF NOT EXISTS last_sale_line_moved AFTER UPDATE OF bill_id, product_id "
         "ON bill_items BEGIN " +
         refresh("SELECT OLD.product_id AS value UNION SELECT NEW.product_id") + " END"},
        // Lines written before their bill, or left behind by it.
        {"CREATE TRIGGER IF NOT EXISTS last_sale_bill_added AFTER INSERT ON bills BEGIN " +
         refresh("SELECT product_id AS value FROM bill_items WHERE bill_id = NEW.id") + " END"},
        {"CREATE TRIGGER IF NOT EXISTS last_sale_bill_changed AFTER UPDATE OF id, created_at ON "
         "bills BEGIN " +
         refresh("SELECT product_id AS value FROM bill_items WHERE bill_id IN (OLD.id, NEW.id)") +
         " END"},
        {"CREATE TRIGGER IF NOT EXISTS last_sale_bill_removed AFTER DELETE ON bills BEGIN " +
         refresh("SELECT product_id AS value FROM bill_items WHERE bill_id = OLD.id") + " END"},
    };
    if (fill)
        steps.insert(steps.begin() + 1,
                     {"INSERT INTO product_last_sale (product_id, sold_at) SELECT i.product_id, "
                      "MAX(b.created_at) FROM bill_items i JOIN bills b ON b.id = i.bill_id WHERE "
                      "i.product_id IS NOT NULL GROUP BY i.product_id HAVING MAX(b.created_at) IS "
                      "NOT NULL"});
    return steps;
}

}  // namespace

void keepLastSales(Core& core) {
    try {
        const bool fill = core.db()
                              .queryOne(
                                  "SELECT 1 AS n FROM sqlite_master WHERE type = 'table' "
                                  "AND name = 'product_last_sale'")
                              .is_null();
        core.db().runTransaction(creationSteps(fill));
    } catch (const std::exception& e) {
        core.ports().warn(std::string("[Migration] product last sales — ") + e.what());
    }
}

}  // namespace sv
