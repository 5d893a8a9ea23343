// The generated demo store and the removal of business data.
#include "data/demo_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/registry.h"
#include "common/stamps.h"
#include "data/open.h"
#include "data/wipe.h"
#include "test_support.h"

namespace {

using sv::json;

// The tables compared between two stores and checked for emptiness after a wipe. audit_log is
// listed because a generated store must reproduce it, but a wipe keeps it, so that test makes an
// exception for it. expense_categories is not listed and is added by hand where it matters.
constexpr const char* kBusinessTables[] = {
    "bill_items", "reward_transactions", "stock_adjustments", "po_items",
    "bills",      "purchase_orders",     "coupons",           "expenses",
    "audit_log",  "customers",           "products",          "salesmen",
    "suppliers"};

// Runs a query that yields a single number. The SQL must name that column n, since the value is
// read back under that key.
std::int64_t count(sv::Core& core, const std::string& sql, const json& params = json::array()) {
    return core.db().queryOne(sql, params)["n"].get<std::int64_t>();
}

// Every row of a table in id order as text, for comparing two stores.
std::string dump(sv::Core& core, const std::string& table) {
    // The fixed order makes equal tables give equal text. The table name is joined into the SQL
    // because a name cannot be bound as a parameter.
    return core.db().query("SELECT * FROM " + table + " ORDER BY rowid").dump();
}

// Gives each test its own new database without demo data, so that a test can choose its seed or
// check that nothing was written.
class DemoStore : public ::testing::Test {
  protected:
    void SetUp() override {
        sv::createDatabase(core, false);
        core.log->lines.clear();
    }
    // Goes through the operation registry with the arguments as JSON text. Failures come back as
    // an answer with ok false and an error text, whereas tests that call sv::generateDemoStore
    // directly bypass that layer.
    json call(const std::string& name, const std::string& args) {
        return json::parse(sv::operations().call(core, name, args));
    }
    std::int64_t n(const std::string& sql) { return count(core, sql); }

    svtest::Core core;
};

// Uses two separate cores, so equal dumps cannot come from shared state. The returned counts are
// compared first, then the rows themselves, ids and stamps included.
TEST_F(DemoStore, SameSeedAndClockGiveTheSameStore) {
    svtest::Core other;
    sv::createDatabase(other, false);
    const json first = sv::generateDemoStore(core, 99);
    const json second = sv::generateDemoStore(other, 99);
    EXPECT_EQ(first, second);
    for (const char* table : kBusinessTables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(dump(core, table), dump(other, table));
    }
    EXPECT_EQ(dump(core, "expense_categories"), dump(other, "expense_categories"));

    // Stamps come from the core's clock (the demo's today runs to local midnight); one from
    // SQLite's own clock would make two runs differ whenever they straddle a second.
    const std::string end = sv::utcStamp(core.ports().clock->nowUtcSeconds() + 24 * 3600);
    // A copy of the list, so that the categories, which a generation also has to stamp from the
    // core's clock, can be checked with the rest.
    std::vector<std::string> stamped(std::begin(kBusinessTables), std::end(kBusinessTables));
    stamped.emplace_back("expense_categories");
    for (const std::string& table : stamped) {
        SCOPED_TRACE(table);
        for (const char* column : {"created_at", "updated_at"}) {
            // Not every table has both columns; asking for a missing one would make the query
            // below fail, so the table's own column list decides.
            if (n("SELECT COUNT(*) AS n FROM pragma_table_info('" + table + "') WHERE name = '" +
                  column + "'") == 0)
                continue;
            // The stamps are compared as text, which orders them by time as long as they share the
            // format of utcStamp. Rows with a NULL stamp are not counted, because a comparison
            // with NULL is not true.
            EXPECT_EQ(
                n("SELECT COUNT(*) AS n FROM " + table + " WHERE " + column + " > '" + end + "'"),
                0)
                << column;
        }
    }

    // A different seed must give different bills; otherwise the equality above would also hold for
    // a generator that ignored its seed.
    svtest::Core third;
    sv::createDatabase(third, false);
    sv::generateDemoStore(third, 100);
    EXPECT_NE(dump(core, "bills"), dump(third, "bills"));
}

// The second run has to replace the first: the row counts equal what the second run alone reports,
// and ids start at 1 again. The Rent category must not be doubled either.
TEST_F(DemoStore, RunningTwiceLeavesOneStoreWithIdsFromOne) {
    sv::generateDemoStore(core, 5);
    const json again = sv::generateDemoStore(core, 5);
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM products"), again["products"].get<std::int64_t>());
    EXPECT_EQ(n("SELECT MIN(id) AS n FROM products"), 1);
    EXPECT_EQ(n("SELECT MIN(id) AS n FROM customers"), 1);
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM bills"), again["bills"].get<std::int64_t>());
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM expense_categories WHERE name = 'Rent'"), 1);
}

struct SeedCase {
    std::uint64_t seed;
};

// Runs each TEST_P once per seed on a store that is already generated. The counts the generator
// returned are kept, so tests can hold them against the rows.
class DemoStoreSeeds : public DemoStore, public ::testing::WithParamInterface<std::uint64_t> {
  protected:
    // The base set-up has to come first, because it creates the tables that the generator fills.
    void SetUp() override {
        DemoStore::SetUp();
        counts = sv::generateDemoStore(core, GetParam());
        products = counts["products"].get<std::int64_t>();
    }
    // Products sold on some bill, and those whose every sale lies from..to local days ago.
    std::int64_t soldOnlyBetween(int from, int to) {
        // Grouping by product gives the ages of its newest and oldest sale: the smallest must be
        // at least from and the largest at most to. Both sides are cut to local dates before
        // subtracting, so ages are whole days. Voided bills count too, as the status is not looked
        // at. A product sold 35 and 50 days ago is not counted for 31 to 45, since its largest age
        // is 50.
        return count(core,
                     "SELECT COUNT(*) AS n FROM (SELECT i.product_id FROM bill_items i JOIN bills "
                     "b ON b.id = i.bill_id GROUP BY i.product_id HAVING MIN(julianday(date(?, "
                     "'unixepoch', 'localtime')) - julianday(date(b.created_at, 'localtime'))) "
                     ">= ? AND MAX(julianday(date(?, 'unixepoch', 'localtime')) - "
                     "julianday(date(b.created_at, 'localtime'))) <= ?)",
                     json::array({kNow, from, kNow, to}));
    }

    // Must equal the clock of the core, because the day windows and today's bills are measured
    // from it.
    static constexpr std::int64_t kNow = 1718000000;  // the test clock
    json counts;
    std::int64_t products = 0;
};

// Each count is checked twice, against the rows in the table and against its allowed range. The
// upper limit of items follows from at most 560 bills of six lines, 3360 in all, and the expenses
// lie between 6 x 13 = 78 and 6 x 26 = 156.
TEST_P(DemoStoreSeeds, CountsLieInTheirRangesAndMatchTheRows) {
    const struct {
        const char* key;
        const char* sql;
        std::int64_t low;
        std::int64_t high;
    } cases[] = {
        {"suppliers", "SELECT COUNT(*) AS n FROM suppliers", 15, 15},
        {"products", "SELECT COUNT(*) AS n FROM products", 180, 260},
        {"salesmen", "SELECT COUNT(*) AS n FROM salesmen", 10, 20},
        {"customers", "SELECT COUNT(*) AS n FROM customers", 100, 200},
        // Entries whose every product had run out write no bill.
        {"bills", "SELECT COUNT(*) AS n FROM bills", 300, 560},
        {"billItems", "SELECT COUNT(*) AS n FROM bill_items", 300, 560 * 6},
        {"voidedBills", "SELECT COUNT(*) AS n FROM bills WHERE status = 'VOID'", 1, 30},
        // Nine templates over six months: 13 to 26 entries a month.
        {"expenses", "SELECT COUNT(*) AS n FROM expenses", 6 * 13, 6 * 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::int64_t rows = n(c.sql);
        EXPECT_EQ(counts[c.key].get<std::int64_t>(), rows);
        EXPECT_GE(rows, c.low);
        EXPECT_LE(rows, c.high);
    }
    // As many distinct names as rows means that no name occurs twice; the same goes for customer
    // phones and salesman names below.
    EXPECT_EQ(n("SELECT COUNT(DISTINCT name) AS n FROM products"), products);
    EXPECT_EQ(n("SELECT COUNT(DISTINCT phone) AS n FROM customers"), counts["customers"]);
    EXPECT_EQ(n("SELECT COUNT(DISTINCT name) AS n FROM salesmen"), counts["salesmen"]);
    // The in-store code of each product's own id.
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM products WHERE barcode_format != 'EAN-8' OR barcode "
                "!= '20' || printf('%05d', id) || substr(barcode, 8, 1)"),
              0);
}

// The cohort sizes are worked out again from the number of products, so a change of the share or
// the rounding in the generator has to be made here as well.
TEST_P(DemoStoreSeeds, DeadStockCohortsSellOnlyInTheirWindows) {
    const auto cohort = static_cast<std::int64_t>(std::llround(0.12 * products));
    // Division rounded up, so the first two cohorts are filled first and the last takes the
    // remainder. With 200 products the cohort is 24, split 8, 8 and 8; with 205 it is 25, split 9,
    // 9 and 7.
    const std::int64_t third = (cohort + 2) / 3;
    // Cohort C never sells, and is the only stock that never does.
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM products p WHERE NOT EXISTS (SELECT 1 FROM bill_items "
                "i WHERE i.product_id = p.id)"),
              cohort - 2 * third);
    // The windows start one day past 30 and 60 idle days. The match is exact, so an ordinary
    // product whose sales all happened to fall inside a window would also break it.
    EXPECT_EQ(soldOnlyBetween(31, 45), third);
    EXPECT_EQ(soldOnlyBetween(61, 75), third);
}

TEST_P(DemoStoreSeeds, BillsFallInShopHoursOrLateAndVoidsWithinMinutes) {
    // The hours left out of the list are 6, 7, 8 and 22, and no bill may fall in them.
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM bills WHERE CAST(strftime('%H', created_at, "
                "'localtime') AS INTEGER) NOT IN (0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, "
                "16, 17, 18, 19, 20, 21, 23)"),
              0);
    // At least one late bill must exist, or the check above would not exercise the late hours.
    EXPECT_GT(n("SELECT COUNT(*) AS n FROM bills WHERE CAST(strftime('%H', created_at, "
                "'localtime') AS INTEGER) IN (0, 1, 2, 3, 4, 5, 23)"),
              0);
    // Stored as UTC: read back in local time, no bill lies after today and today holds the
    // day's 18 or more.
    const json today =
        core.db().queryOne("SELECT date(?, 'unixepoch', 'localtime') AS d", json::array({kNow}));
    EXPECT_EQ(count(core, "SELECT COUNT(*) AS n FROM bills WHERE date(created_at, 'localtime') > ?",
                    json::array({today["d"]})),
              0);
    EXPECT_GE(count(core, "SELECT COUNT(*) AS n FROM bills WHERE date(created_at, 'localtime') = ?",
                    json::array({today["d"]})),
              18);
    // A void follows its bill by 2 to 25 minutes. The difference of two julian days is a fraction
    // of a day, so it is multiplied by 1440, and the 0.01 on either side absorbs the rounding of
    // that arithmetic.
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM bills WHERE status = 'VOID' AND ((julianday(voided_at) "
                "- julianday(created_at)) * 1440 < 1.99 OR (julianday(voided_at) - "
                "julianday(created_at)) * 1440 > 25.01)"),
              0);
    // Each comparison yields 0 or 1, so unequal sides catch both a void without a time and a time
    // on a bill that is not void.
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM bills WHERE (status = 'VOID') != (voided_at IS NOT "
                "NULL)"),
              0);
    // The number is derived from the id: bill 7 is BILL-00007.
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM bills WHERE bill_number != printf('BILL-%05d', id)"), 0);
}

TEST_P(DemoStoreSeeds, LedgerBalancesMatchCustomersAndBills) {
    // Every non-void customer bill with points has its EARN row of those points, and nothing else.
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM bills b WHERE b.customer_id IS NOT NULL AND b.status "
                "= 'COMPLETED' AND b.points_earned > 0 AND NOT EXISTS (SELECT 1 FROM "
                "reward_transactions r WHERE r.bill_id = b.id AND r.type = 'EARN' AND r.points = "
                "b.points_earned AND r.customer_id = b.customer_id AND r.created_at = "
                "b.created_at)"),
              0);
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM reward_transactions r JOIN bills b ON b.id = r.bill_id "
                "WHERE r.type = 'EARN' AND b.status = 'VOID'"),
              0);
    // The balance is the sum of the points as signed in the ledger, and COALESCE gives 0 to a
    // customer without any entries. No balance may fall below zero.
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM customers c WHERE c.loyalty_points != COALESCE((SELECT "
                "SUM(points) FROM reward_transactions r WHERE r.customer_id = c.id), 0) OR "
                "c.loyalty_points < 0"),
              0);
    // Makes sure the balances above were tested with redemptions and not with earned points alone.
    EXPECT_GT(n("SELECT COUNT(*) AS n FROM reward_transactions WHERE type = 'REDEEM'"), 0);
    // The wildcard stands for the amount, while the points must match the row: 12 points need a
    // note ending in "+12 pts".
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM reward_transactions WHERE type = 'EARN' AND note NOT "
                "LIKE 'Purchase ₹% → +' || points || ' pts'"),
              0);
    // Customer figures from their bills (segmentation sums them again afterwards, in its own
    // order), and the tier from the seeded thresholds.
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM customers c WHERE c.visit_count != (SELECT COUNT(*) "
                "FROM bills b WHERE b.customer_id = c.id AND b.status != 'VOID') OR "
                "abs(c.total_spent - COALESCE((SELECT SUM(net_amount) FROM bills b WHERE "
                "b.customer_id = c.id AND b.status != 'VOID'), 0)) > 0.005 OR abs(c.total_spend - "
                "c.total_spent) > 0.005 OR c.loyalty_tier != CASE WHEN c.total_spent >= 50000 THEN "
                "'Platinum' WHEN c.total_spent >= 15000 THEN 'Gold' WHEN c.total_spent >= 5000 "
                "THEN 'Silver' ELSE 'Bronze' END"),
              0);
    // Segmentation ran after the commit.
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM customers WHERE segment IS NULL"), 0);
}

// Two seeds far apart, so that the ranges and rules do not hold for one lucky store only.
INSTANTIATE_TEST_SUITE_P(TwoSeeds, DemoStoreSeeds, ::testing::Values(1u, 20240611u));

// The trigger is installed after the first store exists and makes the second generation fail at
// its first expense. The other seed matters: with the same one, a store that had been replaced
// would look unchanged.
TEST_F(DemoStore, AFailedGenerationLeavesTheShopAsItWas) {
    sv::generateDemoStore(core, 3);
    const std::string before = dump(core, "bills") + dump(core, "products");
    core.db().execScript(
        "CREATE TRIGGER refuse BEFORE INSERT ON expenses BEGIN SELECT RAISE(ABORT, 'disk "
        "full'); END;");
    const json answer = call("generateDemoStore", "[{\"seed\": 4}]");
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["error"], "disk full");
    EXPECT_EQ(dump(core, "bills") + dump(core, "products"), before);
}

// Wrong shapes, unknown fields and numbers as text are refused rather than converted. The upper
// limit is 2 to the power of 53, up to which a double holds each whole number exactly; 1e308 is
// whole but lies far above it.
TEST_F(DemoStore, SeedArgumentIsAWholeNumberInARecord) {
    const struct {
        const char* args;
        const char* error;
    } cases[] = {
        {"[5]", "The demo store options must be one record of named fields"},
        {"[{\"seed\": -1}]", "The seed must be a whole number from 0 to 9007199254740992"},
        {"[{\"seed\": 1.5}]", "The seed must be a whole number from 0 to 9007199254740992"},
        {"[{\"seed\": 1e308}]", "The seed must be a whole number from 0 to 9007199254740992"},
        {"[{\"seed\": \"7\"}]", "The demo store options's seed must be a number"},
        {"[{\"rows\": 7}]", "The demo store options has no field named rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const json answer = call("generateDemoStore", c.args);
        EXPECT_EQ(answer["ok"], false);
        EXPECT_EQ(answer.value("error", ""), c.error);
    }
    // None of the refused calls may have written anything.
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM products"), 0);
    const json made = call("generateDemoStore", "[{\"seed\": 12}]");
    ASSERT_EQ(made["ok"], true);
    EXPECT_EQ(made["result"]["seed"], 12);
    EXPECT_EQ(made["save"], true);
}

TEST_F(DemoStore, WipeEmptiesBusinessTablesRestartsIdsAndKeepsTheRest) {
    sv::generateDemoStore(core, 8);
    // The audit trail outlives a removal of the business data; only a factory reset takes it.
    const char* kept[] = {"users",   "settings", "loyalty_config", "expense_categories",
                          "budgets", "audit_log"};
    // Taken before the wipe, in the order of kept, so that the same index finds the matching dump
    // afterwards.
    std::vector<std::string> before;
    for (const char* table : kept) before.push_back(dump(core, table));

    const json answer = call("wipeBusinessData", "[]");
    ASSERT_EQ(answer["ok"], true);
    EXPECT_EQ(answer["save"], true);
    // Two empty dumps would be equal as well, so the audit log must have rows for the comparison
    // below to mean something.
    ASSERT_GT(n("SELECT COUNT(*) AS n FROM audit_log"), 0);
    for (const char* table : kBusinessTables) {
        SCOPED_TRACE(table);
        if (std::string(table) != "audit_log") {
            EXPECT_EQ(n(std::string("SELECT COUNT(*) AS n FROM ") + table), 0);
        }
    }
    for (std::size_t i = 0; i < std::size(kept); ++i) EXPECT_EQ(dump(core, kept[i]), before[i]);

    // The first new product, customer and bill must each get id 1. The product has to be added
    // before the bill, whose line refers to product 1.
    const json product = call("addProduct", R"([{"name": "Rice", "selling_price": 50}])");
    ASSERT_EQ(product["ok"], true) << product.dump();
    EXPECT_EQ(n("SELECT MAX(id) AS n FROM products"), 1);
    const json customer = call("findOrCreateCustomer", R"(["9876543210", "Asha"])");
    ASSERT_EQ(customer["ok"], true) << customer.dump();
    EXPECT_EQ(customer["result"]["id"], 1);
    const json bill = call(
        "createBill",
        R"([{"lines": [{"product_id": 1, "product_name": "Rice", "quantity": 1, "selling_price": 50, "mrp": 50}], "paymentMode": "CASH", "cashReceived": 50}])");
    ASSERT_EQ(bill["ok"], true) << bill.dump();
    EXPECT_EQ(bill["result"]["id"], 1);
    EXPECT_EQ(bill["result"]["bill_number"], "BILL-00001");
}

// The trigger fires per deleted row, so it needs the suppliers of a generated store. Bills and
// their items must still be there after the failure, whichever tables were emptied before
// suppliers.
TEST_F(DemoStore, AFailedWipeDeletesNothing) {
    sv::generateDemoStore(core, 9);
    const std::int64_t bills = n("SELECT COUNT(*) AS n FROM bills");
    core.db().execScript(
        "CREATE TRIGGER keep BEFORE DELETE ON suppliers BEGIN SELECT RAISE(ABORT, 'locked'); "
        "END;");
    const json answer = call("wipeBusinessData", "[]");
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["error"], "locked");
    EXPECT_EQ(n("SELECT COUNT(*) AS n FROM bills"), bills);
    EXPECT_GT(n("SELECT COUNT(*) AS n FROM bill_items"), 0);
}

}  // namespace

namespace {

TEST(SalesExportPages, PagesCoverEveryBillOnceNewestFirstTiesIncluded) {
    svtest::Core core;
    sv::createDatabase(core, false);
    sv::generateDemoStore(core, 11);
    // Bills sharing one second, so the cursor must settle ties by id.
    core.db().execute("UPDATE bills SET created_at = '2024-06-01 10:00:00' WHERE id % 7 = 0");
    // and bills without a stamp, which follow all others.
    core.db().execute("UPDATE bills SET created_at = NULL WHERE id % 11 = 0");
    // SQLite sorts NULL below other values, so a descending order puts the bills without a stamp
    // last, again by falling id.
    const json expected = core.db().query("SELECT id FROM bills ORDER BY created_at DESC, id DESC");

    // 1000 is more than the store can hold and gives a single full page, 37 gives several, and 1
    // puts a page boundary between each pair of neighbours, also inside the ties and among the
    // bills without a stamp.
    for (const int limit : {1000, 37, 1}) {
        SCOPED_TRACE(limit);
        json ids = json::array();
        json page = json::parse(sv::operations().call(core, "getSalesExportPage",
                                                      "[" + std::to_string(limit) + "]"))["result"];
        EXPECT_EQ(page["total"], expected.size());
        EXPECT_EQ(page["columns"],
                  json::parse(R"(["id", "bill_number", "created_at", "salesman_name",
                      "total_items", "gross_amount", "gst_amount", "total_discount",
                      "net_amount", "status"])"));
        while (!page["rows"].empty()) {
            // Wrapped as an object with an id, so the collected list has the same shape as the
            // rows of the expected query.
            for (const json& row : page["rows"]) ids.push_back(json{{"id", row[0]}});
            // The cursor is the stamp and id of the last row, columns 2 and 0; for a bill without
            // a stamp it carries null. This is a reference into page, so it must not be used once
            // page has been assigned again.
            const json& last = page["rows"].back();
            page = json::parse(
                sv::operations().call(core, "getSalesExportPage",
                                      json::array({limit, last[2], last[0]}).dump()))["result"];
            EXPECT_FALSE(page.contains("total"));
        }
        // Comparing the whole list in order shows a skipped, a repeated and a misplaced bill
        // alike.
        EXPECT_EQ(ids, expected);
    }
    // Items are the bill's quantities summed.
    const json first =
        json::parse(sv::operations().call(core, "getSalesExportPage", "[1]"))["result"];
    const json row = first["rows"][0];
    EXPECT_EQ(row[4],
              core.db().queryOne("SELECT SUM(quantity) AS n FROM bill_items WHERE bill_id = ?",
                                 json::array({row[0]}))["n"]);
}

}  // namespace
