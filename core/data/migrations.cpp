#include "data/migrations.h"

namespace sv {
namespace {

struct ColumnStep {
    const char* table;
    const char* sql;
    const char* column;
};

// The column additions that open the list; the backfill and the repairs follow them, then the
// state columns.
constexpr ColumnStep kColumnSteps[] = {
    {"bills", "ALTER TABLE bills ADD COLUMN voided_at DATETIME", "voided_at"},
    {"users", "ALTER TABLE users ADD COLUMN role TEXT NOT NULL DEFAULT 'CASHIER'", "role"},
    {"users", "ALTER TABLE users ADD COLUMN needs_pin_reset INTEGER DEFAULT 0", "needs_pin_reset"},
    {"products", "ALTER TABLE products ADD COLUMN barcode_format TEXT DEFAULT 'CODE128'",
     "barcode_format"},
    {"customers", "ALTER TABLE customers ADD COLUMN email TEXT DEFAULT ''", "email"},
    {"customers", "ALTER TABLE customers ADD COLUMN total_spent REAL DEFAULT 0", "total_spent"},
    {"customers", "ALTER TABLE customers ADD COLUMN last_visit DATETIME", "last_visit"},
    {"bills", "ALTER TABLE bills ADD COLUMN customer_id INTEGER", "customer_id"},
    {"bills", "ALTER TABLE bills ADD COLUMN customer_name TEXT DEFAULT ''", "customer_name"},
    {"bills", "ALTER TABLE bills ADD COLUMN points_earned REAL DEFAULT 0", "points_earned"},
    {"bills", "ALTER TABLE bills ADD COLUMN points_redeemed REAL DEFAULT 0", "points_redeemed"},
    {"bills", "ALTER TABLE bills ADD COLUMN points_discount REAL DEFAULT 0", "points_discount"},
    {"bills", "ALTER TABLE bills ADD COLUMN coupon_code TEXT DEFAULT ''", "coupon_code"},
    {"bills", "ALTER TABLE bills ADD COLUMN coupon_discount REAL DEFAULT 0", "coupon_discount"},
    {"bills", "ALTER TABLE bills ADD COLUMN send_whatsapp INTEGER DEFAULT 0", "send_whatsapp"},
    {"suppliers", "ALTER TABLE suppliers ADD COLUMN is_active INTEGER DEFAULT 1", "is_active"},
    {"reward_transactions", "ALTER TABLE reward_transactions ADD COLUMN customer_id INTEGER",
     "customer_id"},
    {"reward_transactions", "ALTER TABLE reward_transactions ADD COLUMN note TEXT", "note"},
    {"reward_transactions",
     "ALTER TABLE reward_transactions ADD COLUMN bill_id INTEGER REFERENCES bills(id)", "bill_id"},
    {"products", "ALTER TABLE products ADD COLUMN selling_price REAL DEFAULT 0", "selling_price"},
    {"bill_items", "ALTER TABLE bill_items ADD COLUMN purchase_price REAL DEFAULT 0",
     "purchase_price"},
};

constexpr ColumnStep kLastSteps[] = {
    {"customers", "ALTER TABLE customers ADD COLUMN state TEXT DEFAULT 'Karnataka'", "state"},
    {"bills", "ALTER TABLE bills ADD COLUMN customer_state TEXT DEFAULT 'Karnataka'",
     "customer_state"},
};

void run(Core& core, const ColumnStep& step) {
    runMigrationStep(core, step.table, step.sql, step.column);
}

bool hasColumn(Core& core, const std::string& table, const std::string& column) {
    // Table names are the list's own constants, never user input.
    for (const auto& col : core.db().query("PRAGMA table_info(" + table + ")"))
        if (col.value("name", "") == column) return true;
    return false;
}

}  // namespace

void runMigrationStep(Core& core, const std::string& table, const std::string& sql,
                      const std::string& column) {
    const std::string name = column.empty() ? table : table + "." + column;
    try {
        if (!column.empty() && hasColumn(core, table, column)) return;
        core.db().execute(sql);
        core.ports().info("[Migration] ✓ " + name);
    } catch (const std::exception& e) {
        core.ports().info("[Migration] – " + table + " (skipped/error: " + e.what() + ")");
    }
}

void addSeedColumnsToUsers(Core& core) {
    run(core, kColumnSteps[1]);
    run(core, kColumnSteps[2]);
}

void backfillBillItemCosts(Core& core) {
    // A line whose product is gone gets NULL; a product without a cost price gives 0.
    runMigrationStep(
        core, "bill_items_backfill",
        "UPDATE bill_items SET purchase_price = (SELECT COALESCE(p.purchase_price, 0) "
        "FROM products p WHERE p.id = bill_items.product_id) WHERE purchase_price = 0");
}

void repairSellingPrices(Core& core) {
    try {
        core.db().execute(
            "UPDATE products SET selling_price = CASE WHEN selling_price_1 IS NOT NULL AND "
            "selling_price_1 != 0 THEN selling_price_1 ELSE 0 END WHERE selling_price = 0");
    } catch (const std::exception& e) {
        core.ports().warn(std::string("[Migration] selling_price update — ") + e.what());
    }
}

void repairDuplicateBarcodes(Core& core) {
    try {
        // With the unique index in place there is no duplicate to find; the search sorts every
        // product, at every start.
        if (!core.db()
                 .queryOne("SELECT 1 AS n FROM pragma_index_list('products') WHERE name = "
                           "'idx_products_barcode' AND \"unique\" = 1 AND partial = 1")
                 .is_null())
            return;
        // One statement, so a duplicate that other rows reference (foreign keys are on while
        // opening) fails the whole deletion and the index is not created.
        core.db().execute(
            "DELETE FROM products WHERE barcode IS NOT NULL AND barcode != '' AND id NOT IN "
            "(SELECT MIN(id) FROM products WHERE barcode IS NOT NULL AND barcode != '' "
            "GROUP BY barcode)");
        core.db().execute(
            "CREATE UNIQUE INDEX IF NOT EXISTS idx_products_barcode ON products(barcode) "
            "WHERE barcode IS NOT NULL AND barcode != ''");
    } catch (const std::exception& e) {
        core.ports().warn(std::string("[Migration] barcode index — ") + e.what());
    }
}

void repairInitialPins(Core& core) {
    const InitialPins& pins = core.initialPins();
    const struct {
        const char* username;
        const std::string& verifier;
    } users[] = {{"Admin", pins.admin}, {"Owner", pins.owner}, {"Cashier", pins.cashier}};
    for (const auto& u : users) {
        try {
            core.db().execute("UPDATE users SET pin = ? WHERE username = ? AND needs_pin_reset = 1",
                              json::array({u.verifier, u.username}));
        } catch (const std::exception& e) {
            core.ports().warn(std::string("[Migration] ") + u.username + " pin reset — " +
                              e.what());
        }
    }
}

void runMigrationList(Core& core) {
    for (const auto& step : kColumnSteps) run(core, step);
    backfillBillItemCosts(core);
    repairSellingPrices(core);
    repairDuplicateBarcodes(core);
    repairInitialPins(core);
    runLastMigrations(core);
}

void createLookupIndexes(Core& core) {
    try {
        core.db().execScript(
            "CREATE INDEX IF NOT EXISTS idx_bill_items_bill ON bill_items(bill_id);"
            "CREATE INDEX IF NOT EXISTS idx_bills_customer ON bills(customer_id);"
            // Every day, month and period figure reads bills by their stamp.
            "CREATE INDEX IF NOT EXISTS idx_bills_created ON bills(created_at);"
            // A product's lines, with their bills, without reading a line: the kept last sales
            // (data/last_sales.h) work out a product's again by it. It replaces the index on the
            // product alone, which it covers.
            "CREATE INDEX IF NOT EXISTS idx_bill_items_product_bill ON bill_items(product_id, "
            "bill_id);"
            "DROP INDEX IF EXISTS idx_bill_items_product;"
            "CREATE INDEX IF NOT EXISTS idx_reward_transactions_bill ON "
            "reward_transactions(bill_id);"
            // The cost backfill runs at every open over the lines still at cost 0; without this
            // it reads every bill line of the shop's history to find them.
            "CREATE INDEX IF NOT EXISTS idx_bill_items_zero_cost ON bill_items(product_id) "
            "WHERE purchase_price = 0;"
            // The segmentation sums each customer's kept bills from this alone. Through the
            // index on the customer it read every such bill, which held the window for about
            // two seconds after each start at three years' size.
            "CREATE INDEX IF NOT EXISTS idx_bills_customer_spend ON bills(customer_id, "
            "created_at, net_amount) WHERE status != 'VOID' AND customer_id IS NOT NULL;");
    } catch (const std::exception& e) {
        core.ports().warn(std::string("[Migration] lookup indexes — ") + e.what());
    }
}

void runLastMigrations(Core& core) {
    for (const auto& step : kLastSteps) run(core, step);
}

}  // namespace sv
