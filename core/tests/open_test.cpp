// Opening: the schema script, the default users, the migration list and its repairs,
// over databases built here in the shapes of earlier releases.
#include "data/open.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/pin_verifier.h"
#include "data/migrations.h"
#include "data/schema.h"
#include "test_support.h"

namespace {

using sv::json;
using svtest::errorOf;
using Lines = std::vector<std::string>;

// An image built by hand: a script run on an empty database, serialised.
sv::Bytes imageOf(const std::string& script) {
    // A bare database is used, not createDatabase, so that neither the schema script nor a
    // migration has touched the tables before the open under test.
    sv::Database db;
    db.openEmpty();
    db.execScript(script);
    return db.exportImage();
}

// In a new database the row order of sqlite_master is the order of creation, so comparing this
// list also checks the order of the schema script. SQLite makes sqlite_sequence itself for
// AUTOINCREMENT, hence the exception.
Lines tableNames(sv::Database& db) {
    Lines out;
    for (const auto& r : db.query(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' "
             "ORDER BY rowid"))
        out.push_back(r["name"].get<std::string>());
    return out;
}

Lines columnNames(sv::Database& db, const std::string& table) {
    Lines out;
    for (const auto& r : db.query("PRAGMA table_info(" + table + ")"))
        out.push_back(r["name"].get<std::string>());
    return out;
}

bool hasIndex(sv::Database& db, const std::string& name) {
    // The query gives null when no row matches, so a non-null answer means that the index exists.
    return !db.queryOne("SELECT 1 AS x FROM sqlite_master WHERE type = 'index' AND name = ?",
                        json::array({name}))
                .is_null();
}

std::int64_t foreignKeys(sv::Database& db) {
    // SQLite keeps this setting per connection and not in the file, so it has to be asked of the
    // connection that the open left behind.
    return db.queryOne("PRAGMA foreign_keys")["foreign_keys"].get<std::int64_t>();
}

// Reopens the core's database from its own image, as the next start does.
void restart(svtest::Core& core) {
    // The image is taken before the open replaces the connection, and the log is emptied so that
    // later checks see the lines of this start alone. The Database object stays the same, so
    // references the tests took from core.db() remain usable afterwards.
    const sv::Bytes image = core.db().exportImage();
    core.log->lines.clear();
    sv::openStoredDatabase(core, image);
}

// Listed in order of creation; a new table belongs where the schema script creates it. Several
// tests use just the length, to see that an older database has been completed.
const Lines kTables = {"categories",
                       "products",
                       "salesmen",
                       "customers",
                       "suppliers",
                       "purchase_orders",
                       "po_items",
                       "stock_adjustments",
                       "expenses",
                       "expense_budgets",
                       "audit_log",
                       "coupons",
                       "bills",
                       "bill_items",
                       "loyalty_config",
                       "settings",
                       "users",
                       "loyalty_ledger",
                       "expense_categories",
                       "budgets",
                       "reward_transactions",
                       "signin_locks",
                       "recovery_codes",
                       "product_last_sale"};

// Pins the stored shape for a new database: table order, column names and order, defaults and seed
// rows. A change to the schema script shows up here, and databases already in use need a matching
// migration step to receive a new column.
TEST(Schema, StoredSchemaIsStable) {
    svtest::Core core;
    sv::createDatabase(core, false);
    auto& db = core.db();
    EXPECT_EQ(tableNames(db), kTables);

    const struct {
        const char* table;
        Lines columns;
    } cases[] = {
        {"categories", {"id", "name", "parent_id", "created_at"}},
        {"products",
         {"id",
          "barcode",
          "barcode_format",
          "name",
          "short_name",
          "category",
          "sub_category",
          "purchase_price",
          "mrp",
          "selling_price",
          "selling_price_1",
          "selling_price_2",
          "selling_price_3",
          "stock_quantity",
          "reorder_point",
          "uom",
          "hsn_code",
          "gst_rate",
          "company",
          "brand",
          "is_quick_add",
          "supplier_id",
          "image_key",
          "created_at",
          "updated_at"}},
        {"salesmen",
         {"id", "name", "phone", "pin", "base_salary", "default_commission_pct",
          "daily_allocation_pct", "weekly_allocation_pct", "monthly_allocation_pct",
          "yearly_allocation_pct", "custom_order_pct", "is_active", "created_at"}},
        {"customers",
         {"id",
          "name",
          "phone",
          "email",
          "address",
          "city",
          "state",
          "loyalty_tier",
          "loyalty_points",
          "segment",
          "dob",
          "anniversary",
          "total_spend",
          "total_spent",
          "visit_count",
          "referrer_id",
          "last_purchase_date",
          "last_visit",
          "created_at",
          "updated_at"}},
        {"suppliers",
         {"id", "name", "contact_person", "phone", "email", "address", "gstin", "gst_number",
          "is_active", "created_at", "updated_at"}},
        {"purchase_orders",
         {"id", "supplier_id", "status", "total_amount", "expected_date", "created_at"}},
        {"po_items",
         {"id", "po_id", "product_id", "quantity", "purchase_price", "received_quantity",
          "created_at"}},
        {"stock_adjustments", {"id", "product_id", "quantity_change", "reason", "created_at"}},
        {"expenses",
         {"id", "title", "amount", "category", "payment_mode", "date", "reference_number", "notes",
          "description", "expense_date", "created_at"}},
        {"expense_budgets", {"id", "category", "monthly_limit"}},
        {"audit_log", {"id", "user_id", "action", "details", "created_at"}},
        {"coupons",
         {"id", "code", "type", "value", "min_bill_amount", "max_discount", "usage_limit",
          "used_count", "customer_id", "expires_at", "discount_pct", "max_uses", "valid_from",
          "valid_to", "is_active", "created_at"}},
        {"bills",
         {"id",
          "bill_number",
          "salesman_id",
          "salesman_name",
          "commission_pct",
          "gross_amount",
          "total_discount",
          "gst_amount",
          "net_amount",
          "payment_mode",
          "cash_received",
          "change_amount",
          "customer_id",
          "customer_name",
          "customer_state",
          "points_earned",
          "points_redeemed",
          "points_discount",
          "coupon_id",
          "coupon_code",
          "coupon_discount",
          "send_whatsapp",
          "status",
          "voided_at",
          "created_at"}},
        {"bill_items",
         {"id", "bill_id", "product_id", "product_name", "quantity", "mrp", "selling_price",
          "purchase_price", "discount", "gst_rate", "gst_amount", "total"}},
        {"loyalty_config", {"key", "value", "updated_at"}},
        {"settings", {"key", "value", "updated_at"}},
        {"users",
         {"id", "username", "pin", "role", "totp_secret", "totp_enrolled", "needs_pin_reset",
          "created_at"}},
        {"loyalty_ledger",
         {"id", "customer_id", "customer_name", "customer_phone", "type", "points",
          "value_equivalent", "bill_id", "note", "created_at"}},
        {"expense_categories", {"id", "name", "monthly_budget_limit", "created_at"}},
        {"budgets", {"id", "category", "budgeted_amount", "month_year", "created_at"}},
        {"reward_transactions",
         {"id", "customer_id", "bill_id", "type", "points", "note", "created_at"}},
        {"signin_locks", {"door", "wrong_tries", "locks", "locked_until"}},
        {"recovery_codes", {"id", "user_id", "verifier"}},
    };
    // The order of columns is compared as well as the names, so a column moved within its table
    // fails here too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(columnNames(db, c.table), c.columns);
    }

    // Defaults of a bare row, and the seed rows.
    db.execute("INSERT INTO products (name) VALUES ('Bare')");
    // Without a barcode the column stays null and does not become blank text; the zero price and
    // the stock threshold of 5 also come from the table itself.
    EXPECT_EQ(db.queryOne("SELECT barcode, barcode_format, category, sub_category, selling_price, "
                          "reorder_point, uom, is_quick_add FROM products WHERE name = 'Bare'"),
              json::parse(R"({"barcode":null,"barcode_format":"CODE128","category":"General",
                  "sub_category":"Miscellaneous","selling_price":0.0,"reorder_point":5,
                  "uom":"PC","is_quick_add":0})"));
    db.execute("INSERT INTO customers (name, phone) VALUES ('C', '9000000000')");
    EXPECT_EQ(db.queryOne("SELECT email, state, loyalty_tier, segment FROM customers"),
              json::parse(R"({"email":"","state":"Karnataka","loyalty_tier":"Bronze",
                  "segment":"New"})"));
    // Row order is the order of insertion, so this checks the sequence of the seed rows too. The
    // number of rows matters again below, where a second run must still find seven.
    EXPECT_EQ(db.query("SELECT key, value FROM settings ORDER BY rowid"), json::parse(R"([
        {"key":"store_name","value":"ZNT Storvane"},{"key":"store_logo_path","value":""},
        {"key":"store_logo_variant","value":"auto"},{"key":"currency_symbol","value":"₹"},
        {"key":"store_address","value":""},{"key":"gstin","value":""},
        {"key":"upi_id","value":""}])"));
    // The values are kept as text and turned into numbers when read. Keys without a seed row here,
    // such as referral_award_points, get their value from the fall-backs in code.
    EXPECT_EQ(db.query("SELECT key, value FROM loyalty_config ORDER BY rowid"), json::parse(R"([
        {"key":"points_per_rupee","value":"1"},{"key":"rupees_per_point","value":"0.25"},
        {"key":"silver_threshold","value":"5000"},{"key":"gold_threshold","value":"15000"},
        {"key":"platinum_threshold","value":"50000"}])"));
    // Created at every open, the script changes nothing the second time.
    sv::applySchema(core);
    // Seven rows after the second run mean that the script skips keys that are already there, so a
    // shop's own settings survive each open.
    EXPECT_EQ(db.queryOne("SELECT COUNT(*) AS n FROM settings")["n"], 7);
}

TEST(CreateDatabase, NewDatabaseWithDemoProducts) {
    svtest::Core core;
    sv::createDatabase(core, true);
    auto& db = core.db();
    // The new database exists in memory until it is exported and stored, so creation has to ask
    // for a save.
    EXPECT_TRUE(core.takeSaveRequest());
    EXPECT_EQ(core.lines("[Migration]"), Lines{});  // 26 and 27 find their columns
    EXPECT_EQ(tableNames(db).size(), kTables.size());
    // Enforcement is off on the connection after creation, so later statements may leave rows
    // whose parent is gone. Other tests rely on this when they remove a bill but keep its lines.
    EXPECT_EQ(foreignKeys(db), 0);

    const json users =
        db.query("SELECT username, pin, role, needs_pin_reset FROM users ORDER BY id");
    ASSERT_EQ(users.size(), 3u);
    const Lines names = {"Owner", "Admin", "Cashier"}, roles = {"SUPERADMIN", "ADMIN", "CASHIER"};
    const std::string pins[] = {svtest::kOwnerPin, svtest::kAdminPin, svtest::kCashierPin};
    // The three lists run in parallel: position i holds the name, role and starting PIN of one
    // user, in the order of their ids.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(users[i]["username"], names[i]);
        EXPECT_EQ(users[i]["role"], roles[i]);
        EXPECT_EQ(users[i]["needs_pin_reset"], 1);
        const std::string pin = users[i]["pin"];
        // What is stored must be a verifier, not the PIN: it is not four characters long, is not
        // taken for a clear PIN, and still matches the PIN it was made from.
        EXPECT_NE(pin.size(), 4u);
        EXPECT_FALSE(sv::isClearPin(pin));
        EXPECT_TRUE(sv::pinMatches(core.crypto(), pins[i], pin));
    }

    EXPECT_EQ(db.query("SELECT barcode, name, category, purchase_price, mrp, selling_price, "
                       "stock_quantity, gst_rate FROM products ORDER BY id"),
              json::parse(R"([
        {"barcode":"8901234567890","name":"Classic White T-Shirt","category":"Apparel",
         "purchase_price":200.0,"mrp":499.0,"selling_price":399.0,"stock_quantity":50,
         "gst_rate":5.0},
        {"barcode":"8901234567891","name":"Blue Denim Jeans","category":"Apparel",
         "purchase_price":600.0,"mrp":1499.0,"selling_price":1299.0,"stock_quantity":30,
         "gst_rate":5.0}])"));

    // At its next open a new database logs only the backfill's success line: every column is there.
    restart(core);
    // Steps that add a column stay silent when the column is there. The backfill is not tied to a
    // column, so it runs and reports success at every open.
    EXPECT_EQ(core.lines("[Migration]"), Lines{"[Migration] ✓ bill_items_backfill"});
    // The demo products and default users belong to creation, so opening again must not add them a
    // second time.
    EXPECT_EQ(db.queryOne("SELECT COUNT(*) AS n FROM products")["n"], 2);
    EXPECT_EQ(db.queryOne("SELECT COUNT(*) AS n FROM users")["n"], 3);
    // The barcode index is made by the repair at open and not by createDatabase, so it is looked
    // for after the restart.
    EXPECT_TRUE(hasIndex(db, "idx_products_barcode"));
    EXPECT_EQ(foreignKeys(db), 0);
}

TEST(CreateDatabase, WithoutDemoProductsAndWithoutPins) {
    svtest::Core core;
    sv::createDatabase(core, false);
    // The flag governs the demo products alone; the three users are created either way.
    EXPECT_EQ(core.db().queryOne("SELECT COUNT(*) AS n FROM products")["n"], 0);
    EXPECT_EQ(core.db().queryOne("SELECT COUNT(*) AS n FROM users")["n"], 3);

    // With no starting PINs the users cannot be seeded, so creation throws and closes the
    // connection instead of leaving a database nobody can sign in to.
    core.setInitialPins({});
    EXPECT_EQ(errorOf([&] { sv::createDatabase(core, true); }), "Initial PINs are not configured");
    EXPECT_FALSE(core.db().isOpen());
}

// A database of an earlier release: old table shapes, duplicate barcodes (one on a bill line),
// selling_price_1 and bill lines without cost.
const char* kOldRelease = R"SQL(
CREATE TABLE products (
  id INTEGER PRIMARY KEY AUTOINCREMENT, barcode TEXT, name TEXT NOT NULL,
  category TEXT DEFAULT 'General', purchase_price REAL DEFAULT 0, mrp REAL DEFAULT 0,
  selling_price_1 REAL DEFAULT 0, stock_quantity INTEGER DEFAULT 0, gst_rate REAL DEFAULT 0,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE customers (
  id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, phone TEXT UNIQUE NOT NULL,
  loyalty_points INTEGER DEFAULT 0, created_at DATETIME DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE suppliers (
  id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, phone TEXT UNIQUE NOT NULL);
CREATE TABLE bills (
  id INTEGER PRIMARY KEY AUTOINCREMENT, bill_number TEXT UNIQUE NOT NULL,
  gross_amount REAL DEFAULT 0, net_amount REAL DEFAULT 0, payment_mode TEXT DEFAULT 'CASH',
  status TEXT DEFAULT 'COMPLETED', created_at DATETIME DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE bill_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT, bill_id INTEGER NOT NULL REFERENCES bills(id),
  product_id INTEGER NOT NULL REFERENCES products(id), product_name TEXT NOT NULL,
  quantity INTEGER DEFAULT 1, selling_price REAL DEFAULT 0, total REAL NOT NULL);
CREATE TABLE users (
  id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT UNIQUE NOT NULL, pin TEXT NOT NULL,
  role TEXT NOT NULL DEFAULT 'CASHIER', created_at DATETIME DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE reward_transactions (
  id INTEGER PRIMARY KEY AUTOINCREMENT, type TEXT NOT NULL, points INTEGER NOT NULL,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT, updated_at DATETIME DEFAULT CURRENT_TIMESTAMP);

INSERT INTO products (id, barcode, name, purchase_price, selling_price_1) VALUES
  (1, '111', 'Cotton Kurta', 120, 250),
  (2, '111', 'Cotton Kurta (copy)', 90, 0),
  (3, '', 'Loose Thread', NULL, NULL),
  (4, NULL, 'Gift Wrap', 40, 75),
  (5, '555', 'Discontinued Cap', 60, 99);
INSERT INTO customers (name, phone) VALUES ('Asha', '9876543210');
INSERT INTO suppliers (name, phone) VALUES ('Textiles Co', '8012345678');
INSERT INTO bills (bill_number, gross_amount, net_amount) VALUES ('BILL-00001', 500, 525);
INSERT INTO bill_items (bill_id, product_id, product_name, selling_price, total) VALUES
  (1, 1, 'Cotton Kurta', 250, 262.5),
  (1, 2, 'Cotton Kurta (copy)', 90, 94.5),
  (1, 3, 'Loose Thread', 10, 10.5),
  (1, 5, 'Discontinued Cap', 99, 103.95);
DELETE FROM products WHERE id = 5;
INSERT INTO users (username, pin, role) VALUES ('Owner', '1234', 'SUPERADMIN'), ('Manager', '5678', 'ADMIN');
INSERT INTO settings (key, value) VALUES ('store_name', 'ZNT Old Shop');
)SQL";

// Follows one old image through three starts: the first adds the columns and fills prices and
// costs, the second shows that little is repeated, and the third completes the barcode repair once
// the bill line in its way is gone.
TEST(OpenStored, EarlierReleaseIsMigratedAndRepaired) {
    svtest::Core core;
    sv::openStoredDatabase(core, imageOf(kOldRelease));
    auto& db = core.db();
    // The migration changed the data in memory, so the open asks for a save; without one the same
    // steps would have to run again at the next start.
    EXPECT_TRUE(core.takeSaveRequest());
    // The barcode step works with enforcement on, as its failure below shows, and the setting must
    // be off again even after that failure.
    EXPECT_EQ(foreignKeys(db), 0);

    // The order of this list is the order of the steps. It matters where one needs another:
    // bill_items.purchase_price must exist before the backfill can write costs into it.
    EXPECT_EQ(core.lines(sv::LogLevel::Info, "[Migration]"),
              (Lines{
                  // Ahead of the user seed (mended: the seed needs the column).
                  "[Migration] ✓ users.needs_pin_reset",
                  "[Migration] ✓ bills.voided_at",
                  "[Migration] ✓ products.barcode_format",
                  "[Migration] ✓ customers.email",
                  "[Migration] ✓ customers.total_spent",
                  "[Migration] ✓ customers.last_visit",
                  "[Migration] ✓ bills.customer_id",
                  "[Migration] ✓ bills.customer_name",
                  "[Migration] ✓ bills.points_earned",
                  "[Migration] ✓ bills.points_redeemed",
                  "[Migration] ✓ bills.points_discount",
                  "[Migration] ✓ bills.coupon_code",
                  "[Migration] ✓ bills.coupon_discount",
                  "[Migration] ✓ bills.send_whatsapp",
                  "[Migration] ✓ suppliers.is_active",
                  "[Migration] ✓ reward_transactions.customer_id",
                  "[Migration] ✓ reward_transactions.note",
                  "[Migration] ✓ reward_transactions.bill_id",
                  "[Migration] ✓ products.selling_price",
                  "[Migration] ✓ bill_items.purchase_price",
                  "[Migration] ✓ bill_items_backfill",
                  "[Migration] ✓ customers.state",
                  "[Migration] ✓ bills.customer_state",
              }));
    // The duplicate on a bill line cannot go while foreign keys are on: the step fails whole.
    EXPECT_EQ(core.lines(sv::LogLevel::Warning, ""),
              Lines{"[Migration] barcode index — FOREIGN KEY constraint failed"});
    // A unique index cannot be built while products 1 and 2 share the barcode '111', so it has to
    // wait until the duplicate is gone.
    EXPECT_FALSE(hasIndex(db, "idx_products_barcode"));

    // Selling price from selling_price_1; both duplicates stay.
    EXPECT_EQ(
        db.query("SELECT id, barcode, selling_price, barcode_format FROM products ORDER BY id"),
        json::parse(R"([
        {"id":1,"barcode":"111","selling_price":250.0,"barcode_format":"CODE128"},
        {"id":2,"barcode":"111","selling_price":0.0,"barcode_format":"CODE128"},
        {"id":3,"barcode":"","selling_price":0.0,"barcode_format":"CODE128"},
        {"id":4,"barcode":null,"selling_price":75.0,"barcode_format":"CODE128"}])"));
    // Cost backfilled from the product; 0 for a product without cost; null for a gone product.
    EXPECT_EQ(db.query("SELECT product_id, purchase_price FROM bill_items ORDER BY id"),
              json::parse(R"([
        {"product_id":1,"purchase_price":120.0},{"product_id":2,"purchase_price":90.0},
        {"product_id":3,"purchase_price":0},{"product_id":5,"purchase_price":null}])"));
    // Existing rows receive the default of each added column: blank text, 0 or the default state,
    // and null where the step gives none, as for voided_at and customer_id.
    EXPECT_EQ(db.queryOne("SELECT voided_at, customer_id, customer_name, points_earned, "
                          "coupon_code, send_whatsapp, customer_state FROM bills"),
              json::parse(R"({"voided_at":null,"customer_id":null,"customer_name":"",
                  "points_earned":0.0,"coupon_code":"","send_whatsapp":0,
                  "customer_state":"Karnataka"})"));
    EXPECT_EQ(db.queryOne("SELECT email, total_spent, last_visit, state FROM customers"),
              json::parse(R"({"email":"","total_spent":0.0,"last_visit":null,
                  "state":"Karnataka"})"));
    // An existing supplier becomes active through the column default; without it, old suppliers
    // would have no state at all.
    EXPECT_EQ(db.queryOne("SELECT is_active FROM suppliers")["is_active"], 1);
    // ALTER TABLE puts new columns at the end, in the order of the steps, while a new database has
    // customer_id in second place. SQL on this table therefore has to name its columns and not
    // rely on their position.
    EXPECT_EQ(columnNames(db, "reward_transactions"),
              (Lines{"id", "type", "points", "created_at", "customer_id", "note", "bill_id"}));

    // Old users keep their clear PINs; the shop had users, so no default user is added.
    const json users =
        db.query("SELECT username, pin, role, needs_pin_reset FROM users ORDER BY id");
    // The added flag is 0 for these users, unlike the 1 that seeded users get, so the open does
    // not ask them for a new PIN.
    EXPECT_EQ(users, json::parse(R"([
        {"username":"Owner","pin":"1234","role":"SUPERADMIN","needs_pin_reset":0},
        {"username":"Manager","pin":"5678","role":"ADMIN","needs_pin_reset":0}])"));

    // The schema script completed the database; existing settings keep their values.
    EXPECT_EQ(tableNames(db).size(), kTables.size());
    EXPECT_EQ(db.queryOne("SELECT value FROM settings WHERE key = 'store_name'")["value"],
              "ZNT Old Shop");
    // A key the old shop never had is added with its default, next to the kept store name.
    EXPECT_EQ(db.queryOne("SELECT value FROM settings WHERE key = 'currency_symbol'")["value"],
              "₹");

    // The next start: among the success lines only the backfill; the barcode step tries again.
    restart(core);
    // All columns are there now, so the column steps are silent and the backfill is the one
    // success line left.
    EXPECT_EQ(core.lines("[Migration] ✓"), Lines{"[Migration] ✓ bill_items_backfill"});
    // No step may end in the skipped form either: a column that exists is found beforehand and not
    // through a failing ALTER TABLE.
    EXPECT_EQ(core.lines("[Migration] –"), Lines{});
    // The line on product 2 is still there, so the repair fails again with the same warning. The
    // failure does not stop the open.
    EXPECT_EQ(core.lines(sv::LogLevel::Warning, ""),
              Lines{"[Migration] barcode index — FOREIGN KEY constraint failed"});

    // Once nothing references the duplicate, the next start removes it and creates the index.
    db.execute("DELETE FROM bill_items WHERE product_id = 2");
    restart(core);
    EXPECT_EQ(core.lines(sv::LogLevel::Warning, ""), Lines{});
    EXPECT_TRUE(hasIndex(db, "idx_products_barcode"));
    // Product 2 is removed and the lower id 1 keeps the barcode. The blank and the null barcode do
    // not count as duplicates and stay.
    EXPECT_EQ(db.query("SELECT id FROM products ORDER BY id"),
              json::parse(R"([{"id":1},{"id":3},{"id":4}])"));
}

TEST(OpenStored, UsersWithoutRoleOrResetFlagGetTheColumnsAndNoSeed) {
    svtest::Core core;
    // The table lacks both later columns, and its one user is called Owner on purpose: the role
    // must come from the column default and not from the name.
    sv::openStoredDatabase(
        core,
        imageOf("CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT UNIQUE "
                "NOT NULL, pin TEXT NOT NULL);"
                "INSERT INTO users (username, pin) VALUES ('Owner', '4321');"));
    // The role column is added first. Both steps run ahead of the user seed, which writes these
    // columns when the table is empty.
    const Lines lines = core.lines("[Migration] ✓ users");
    EXPECT_EQ(lines, (Lines{"[Migration] ✓ users.role", "[Migration] ✓ users.needs_pin_reset"}));
    // The table had a user, so this is no first start: nothing is seeded.
    EXPECT_EQ(core.db().query("SELECT username, role, needs_pin_reset FROM users ORDER BY id"),
              json::parse(R"([{"username":"Owner","role":"CASHIER","needs_pin_reset":0}])"));
}

TEST(OpenStored, UnreferencedDuplicateBarcodesLeaveTheOldest) {
    svtest::Core core;
    sv::createDatabase(core, false);
    auto& db = core.db();
    // Two rows with '123' can still be inserted here because the unique index does not exist until
    // the next open. The three blanks and the null test what the repair must leave alone.
    db.execute(
        "INSERT INTO products (id, barcode, name) VALUES (4, '123', 'First'), (5, '', 'Blank A'), "
        "(6, '', 'Blank B'), (7, '', 'Blank C'), (8, NULL, 'No code'), (9, '123', 'Second')");
    restart(core);
    EXPECT_EQ(core.lines(sv::LogLevel::Warning, ""), Lines{});
    // Of the two '123' rows the one with the lower id stays, so 9 goes and 4 remains, while every
    // row without a code survives.
    EXPECT_EQ(db.query("SELECT id, barcode FROM products ORDER BY id"), json::parse(R"([
        {"id":4,"barcode":"123"},{"id":5,"barcode":""},{"id":6,"barcode":""},
        {"id":7,"barcode":""},{"id":8,"barcode":null}])"));
    EXPECT_TRUE(hasIndex(db, "idx_products_barcode"));
    // From now on the index refuses a second use of a barcode, whichever code path writes it.
    EXPECT_EQ(
        errorOf([&] { db.execute("INSERT INTO products (barcode, name) VALUES ('123', 'x')"); }),
        "UNIQUE constraint failed: products.barcode");
    // The index leaves blank barcodes out, so a further one is accepted; a refusal would throw and
    // fail the test.
    db.execute("INSERT INTO products (barcode, name) VALUES ('', 'Blank D')");
}

// Default users are seeded on a first start only: one the owner deleted stays deleted through
// every later open, and only an empty table is seeded.
TEST(OpenStored, ADeletedDefaultUserStaysDeletedAndOnlyAnEmptyTableIsSeeded) {
    // The third case keeps two users and the last keeps none: what counts is whether the table is
    // empty, not whether a default name is missing. Ravi is therefore not joined by a new Admin or
    // Cashier.
    const struct {
        const char* name;
        const char* change;  // run on a new database before it is opened again
        Lines usersAfter;
    } cases[] = {
        {"Cashier deleted", "DELETE FROM users WHERE username = 'Cashier'", {"Owner", "Admin"}},
        {"Admin deleted", "DELETE FROM users WHERE username = 'Admin'", {"Owner", "Cashier"}},
        {"both deleted, a new user added",
         "DELETE FROM users WHERE username IN ('Admin', 'Cashier');"
         "INSERT INTO users (username, pin, role) VALUES ('Ravi', 'x', 'CASHIER')",
         {"Owner", "Ravi"}},
        {"table emptied", "DELETE FROM users", {"Owner", "Admin", "Cashier"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with its own core, since the change made to the users is carried
        // through both restarts.
        svtest::Core core(sv::defaultPorts().crypto);
        sv::createDatabase(core, false);
        // Run as a script because one of the changes consists of two statements.
        core.db().execScript(c.change);
        restart(core);
        restart(core);  // and once more: a second open changes nothing either
        // The order by id makes the comparison exact and also shows that a reseeded table gets
        // Owner, Admin and Cashier in that sequence.
        Lines names;
        for (const auto& u : core.db().query("SELECT username FROM users ORDER BY id"))
            names.push_back(u["username"]);
        EXPECT_EQ(names, c.usersAfter);
    }

    // An earlier release's image with its users: Admin changed its PIN, Cashier deleted.
    svtest::Core core(sv::defaultPorts().crypto);
    sv::createDatabase(core, false);
    auto& db = core.db();
    db.execute("DELETE FROM users WHERE username = 'Cashier'");
    // Does what a user's own change of PIN leaves behind: a new verifier and a cleared flag.
    db.execute("UPDATE users SET pin = ?, needs_pin_reset = 0 WHERE username = 'Admin'",
               json::array({sv::makePinVerifier(core.crypto(), "9999")}));
    restart(core);
    const json users = db.query("SELECT username, pin, needs_pin_reset FROM users ORDER BY id");
    ASSERT_EQ(users.size(), 2u);
    // Owner did not change anything, so the starting PIN must still work after the open.
    EXPECT_TRUE(sv::pinMatches(core.crypto(), svtest::kOwnerPin, users[0]["pin"]));
    // The open includes reset steps for the PINs of the default users. A PIN that its user has
    // chosen must come through them unchanged, or the user would be locked out after a restart.
    EXPECT_TRUE(sv::pinMatches(core.crypto(), "9999", users[1]["pin"]));
    EXPECT_EQ(users[1]["needs_pin_reset"], 0);
}

TEST(OpenStored, FailuresOfTheOpenCarryTheEngineMessageAndCloseTheConnection) {
    // Each image fails at a different stage: the first is not readable as a database, the second
    // lacks the column that the settings seed writes, and the third has an empty users table
    // without the pin column that the user seed needs.
    const struct {
        const char* what;
        sv::Bytes image;
        const char* message;
    } cases[] = {
        {"not a database", sv::Bytes(8192, 0x42), "file is not a database"},
        {"schema script fails", imageOf("CREATE TABLE settings (k TEXT);"),
         "table settings has no column named key"},
        {"user seed fails", imageOf("CREATE TABLE users (id INTEGER PRIMARY KEY, username TEXT);"),
         "table users has no column named pin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        svtest::Core core;
        // The message reaches the caller exactly as SQLite worded it, with nothing put in front.
        EXPECT_EQ(errorOf([&] { sv::openStoredDatabase(core, c.image); }), c.message);
        // The connection is closed on failure, so no later call can work on a database that is
        // half prepared.
        EXPECT_FALSE(core.db().isOpen());
        // A failed open must not ask for a save, as that could put a partly changed database in
        // place of the stored one.
        EXPECT_FALSE(core.takeSaveRequest());
        // What the interface does next: a fresh database, schema and users, no demo products.
        sv::createDatabase(core, false);
        // The same core is used again after the failure, which shows that nothing left over from
        // the failed open stands in the way of a fresh database.
        EXPECT_EQ(core.db().queryOne("SELECT COUNT(*) AS n FROM users")["n"], 3);
        EXPECT_EQ(core.db().queryOne("SELECT COUNT(*) AS n FROM products")["n"], 0);
    }
}

// Shows the three outcomes of a step. With a column name, the step is skipped in silence if the
// column exists; otherwise the SQL runs and success is logged as table and column. Without a
// column name it runs every time and logs the table alone. An SQL error is logged as skipped and
// not thrown, so the steps after it still run.
TEST(Migrations, StepProcedure) {
    svtest::Core core;
    core.db().openEmpty();
    core.db().execScript("CREATE TABLE t (a INTEGER);");
    // The cases share one database and depend on their order: the second adds column b, and the
    // third repeats it to show that nothing is logged when it is there. For the missing table no
    // column is found, so the ALTER TABLE runs and fails.
    const struct {
        const char* table;
        const char* sql;
        const char* column;
        Lines logged;
    } cases[] = {
        {"t", "ALTER TABLE t ADD COLUMN a INTEGER", "a", {}},
        {"t", "ALTER TABLE t ADD COLUMN b TEXT DEFAULT ''", "b", {"[Migration] ✓ t.b"}},
        {"t", "ALTER TABLE t ADD COLUMN b TEXT DEFAULT ''", "b", {}},
        {"t", "UPDATE t SET a = 1", "", {"[Migration] ✓ t"}},
        {"ghost",
         "ALTER TABLE ghost ADD COLUMN c INTEGER",
         "c",
         {"[Migration] – ghost (skipped/error: no such table: ghost)"}},
        {"t",
         "UPDATE t SET nope = 1",
         "",
         {"[Migration] – t (skipped/error: no such column: nope)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // Emptied for each case, because the whole log is compared and not just the last line.
        core.log->lines.clear();
        sv::runMigrationStep(core, c.table, c.sql, c.column);
        EXPECT_EQ(core.lines(), c.logged);
        // Failed steps are logged as Info too, so the warnings checked in the other tests come
        // from the repairs and not from these steps.
        for (const auto& l : core.log->lines) EXPECT_EQ(l.level, sv::LogLevel::Info);
    }
}

TEST(Migrations, RepairFailuresLogTheirWarnings) {
    svtest::Core core;
    sv::createDatabase(core, false);
    auto& db = core.db();
    // The trigger makes every update of a user row fail, and the dropped column breaks the copy of
    // selling_price_1 into selling_price. Both changes are part of the exported image, so they are
    // in force during the next open.
    db.execScript(
        "CREATE TRIGGER users_locked BEFORE UPDATE ON users BEGIN SELECT RAISE(ABORT, 'users are "
        "locked'); END;"
        "ALTER TABLE products DROP COLUMN selling_price_1;");
    restart(core);
    // Each repair fails on its own and the next one still runs, which gives four warnings. A row
    // trigger fires just for rows that an update matches, so the last three also show that each
    // reset step found its seeded user.
    EXPECT_EQ(core.lines(sv::LogLevel::Warning, ""),
              (Lines{"[Migration] selling_price update — no such column: selling_price_1",
                     "[Migration] Admin pin reset — users are locked",
                     "[Migration] Owner pin reset — users are locked",
                     "[Migration] Cashier pin reset — users are locked"}));
    // Failed repairs do not fail the open: the shop gets its database, in contrast to errors in
    // the schema script or the user seed, which close it.
    EXPECT_TRUE(db.isOpen());
    EXPECT_EQ(foreignKeys(db), 0);
}

}  // namespace
