#include "data/migrations.h"

namespace sv {
namespace {

struct ColumnStep {
    const char* table;
    const char* sql;
    const char* column;
};

// Steps 1-21 of the list; 22-25 are the backfill and the repairs, 26-27 follow them.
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

void run(Session& session, const ColumnStep& step) {
    runMigrationStep(session, step.table, step.sql, step.column);
}

bool hasColumn(Session& session, const std::string& table, const std::string& column) {
    // Table names are the list's own constants, never user input.
    for (const auto& col : session.db().query("PRAGMA table_info(" + table + ")"))
        if (col.value("name", "") == column) return true;
    return false;
}

}  // namespace

void runMigrationStep(Session& session, const std::string& table, const std::string& sql,
                      const std::string& column) {
    const std::string name = column.empty() ? table : table + "." + column;
    try {
        if (!column.empty() && hasColumn(session, table, column)) return;
        session.db().execute(sql);
        session.ports().info("[Migration] ✓ " + name);
    } catch (const std::exception& e) {
        session.ports().info("[Migration] – " + table + " (skipped/error: " + e.what() + ")");
    }
}

void addSeedColumnsToUsers(Session& session) {
    run(session, kColumnSteps[1]);
    run(session, kColumnSteps[2]);
}

void backfillBillItemCosts(Session& session) {
    // A line whose product is gone gets NULL; a product without a cost price gives 0.
    runMigrationStep(
        session, "bill_items_backfill",
        "UPDATE bill_items SET purchase_price = (SELECT COALESCE(p.purchase_price, 0) "
        "FROM products p WHERE p.id = bill_items.product_id) WHERE purchase_price = 0");
}

void repairSellingPrices(Session& session) {
    try {
        session.db().execute(
            "UPDATE products SET selling_price = CASE WHEN selling_price_1 IS NOT NULL AND "
            "selling_price_1 != 0 THEN selling_price_1 ELSE 0 END WHERE selling_price = 0");
    } catch (const std::exception& e) {
        session.ports().warn(std::string("[Migration] selling_price update — ") + e.what());
    }
}

void repairDuplicateBarcodes(Session& session) {
    try {
        // One statement, so a duplicate that other rows reference (foreign keys are on while
        // opening) fails the whole deletion and the index is not created.
        session.db().execute(
            "DELETE FROM products WHERE barcode IS NOT NULL AND barcode != '' AND id NOT IN "
            "(SELECT MIN(id) FROM products WHERE barcode IS NOT NULL AND barcode != '' "
            "GROUP BY barcode)");
        session.db().execute(
            "CREATE UNIQUE INDEX IF NOT EXISTS idx_products_barcode ON products(barcode) "
            "WHERE barcode IS NOT NULL AND barcode != ''");
    } catch (const std::exception& e) {
        session.ports().warn(std::string("[Migration] barcode index — ") + e.what());
    }
}

void repairInitialPins(Session& session) {
    const InitialPins& pins = session.initialPins();
    const struct {
        const char* username;
        const std::string& verifier;
    } users[] = {{"Admin", pins.admin}, {"Owner", pins.owner}, {"Cashier", pins.cashier}};
    for (const auto& u : users) {
        try {
            session.db().execute(
                "UPDATE users SET pin = ? WHERE username = ? AND needs_pin_reset = 1",
                json::array({u.verifier, u.username}));
        } catch (const std::exception& e) {
            session.ports().warn(std::string("[Migration] ") + u.username + " pin reset — " +
                                 e.what());
        }
    }
}

void runMigrationList(Session& session) {
    for (const auto& step : kColumnSteps) run(session, step);  // 1-21
    backfillBillItemCosts(session);                            // 22
    repairSellingPrices(session);                              // 23
    repairDuplicateBarcodes(session);                          // 24
    repairInitialPins(session);                                // 25
    runLastMigrations(session);                                // 26-27
}

void createLookupIndexes(Session& session) {
    try {
        session.db().execScript(
            "CREATE INDEX IF NOT EXISTS idx_bill_items_bill ON bill_items(bill_id);"
            "CREATE INDEX IF NOT EXISTS idx_bills_customer ON bills(customer_id);"
            "CREATE INDEX IF NOT EXISTS idx_reward_transactions_bill ON "
            "reward_transactions(bill_id);");
    } catch (const std::exception& e) {
        session.ports().warn(std::string("[Migration] lookup indexes — ") + e.what());
    }
}

void runLastMigrations(Session& session) {
    for (const auto& step : kLastSteps) run(session, step);
}

}  // namespace sv
