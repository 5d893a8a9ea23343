// Customers loaded from a file: log lines per row, opening balances that match the ledger, no
// half-saved row; and the profile's own ledger and coupon lists.
#include "customers/customer_import.h"

#include <string>
#include <vector>

#include "customer_fixture.h"
#include "customers/coupons.h"
#include "customers/loyalty.h"

namespace {

using sv::json;
namespace cu = sv::customers;

// Runs the import with rows as JSON objects, then compares three things: the result given for each
// row, the stored customer and the sum of that customer's ledger. Some tests go through the
// registered operation to see its whole answer, others call the function directly so that a thrown
// error reaches the test. Failures are forced with a trigger and with a transaction already open,
// to show what is undone. The last two tests fill the ledger and coupon tables by hand and check
// which rows a customer's lists hold and in what order.
class CustomerImport : public svtest::CustomerDb {
  protected:
    std::vector<std::string> messages(const json& results) {
        std::vector<std::string> out;
        for (const auto& r : results) out.push_back(r["message"]);
        return out;
    }
    json byPhone(const std::string& phone) {
        return db().queryOne("SELECT * FROM customers WHERE phone = ?", json::array({phone}));
    }
    // A customer without ledger rows sums to 0 and not NULL, so a zero opening balance compares
    // like any other.
    std::int64_t ledgerSum(std::int64_t id) {
        return db().queryOne(
            "SELECT COALESCE(SUM(points), 0) AS s FROM reward_transactions WHERE customer_id = ?",
            json::array({id}))["s"];
    }
};

// What the dialog hands over for a file with the header "Name, Phone,Email,City,Address,Tier,
// Points,Segment" (capitals and a blank), an address "12, MG Road" in quotes, a 9-digit phone and
// a phone seen twice.
TEST_F(CustomerImport, MixedFileGivesOneLogLinePerRowAndSavesTheGoodOnes) {
    // Takes the phone that row 7 brings again, so that row clashes with the database while row 4
    // clashes with row 2 of the same file.
    addCustomer("Already Here", "9000000099");
    const json rows = json::array({
        {{"row", 2},
         {"name", "Asha Rao"},
         {"phone", "9000000001"},
         {"email", "asha@example.in"},
         {"city", "Bengaluru"},
         {"address", "12, MG Road"},
         {"tier", "Silver"},
         {"points", "200"}},
        {{"row", 3}, {"name", "Short Phone"}, {"phone", "900000000"}},
        {{"row", 4}, {"name", "Asha Twin"}, {"phone", "9000000001"}},
        {{"row", 5}, {"name", ""}, {"phone", "9000000003"}},
        {{"row", 6}, {"name", "No Phone"}, {"phone", "  "}},
        {{"row", 7}, {"name", "Old Friend"}, {"phone", "9000000099"}},
        {{"row", 8}, {"name", "Bad Points"}, {"phone", "9000000004"}, {"points", "12.5"}},
        {{"row", 9}, {"name", "Letters"}, {"phone", "90000abc01"}},
        {{"row", 10}, {"name", "Ravi"}, {"phone", "9000000005"}, {"tier", "gold"}},
    });
    const json results = call("importCustomers", json::array({rows}));
    ASSERT_TRUE(results["ok"]) << results.dump();
    // One message per row in file order, refused rows included, each with the row number the
    // caller sent. A phone of blanks counts as missing (row 6), and the second use of a phone
    // fails because row 2 has already been inserted.
    const std::vector<std::string> expected = {
        "Row 2: \"Asha Rao\" imported successfully",
        "Row 3: Invalid phone \"900000000\" — must be 10 digits",
        "Row 4: Failed — phone \"9000000001\" already exists",
        "Row 5: Missing 'name' field",
        "Row 6: Missing 'phone' field",
        "Row 7: Failed — phone \"9000000099\" already exists",
        "Row 8: Invalid points \"12.5\" — must be a whole number",
        "Row 9: Invalid phone \"90000abc01\" — must be 10 digits",
        "Row 10: \"Ravi\" imported successfully",
    };
    EXPECT_EQ(messages(results["result"]), expected);
    std::vector<bool> oks;
    for (const auto& r : results["result"]) oks.push_back(r["ok"]);
    EXPECT_EQ(oks,
              (std::vector<bool>{true, false, false, false, false, false, false, false, true}));
    // The customer added beforehand plus rows 2 and 10.
    EXPECT_EQ(count("customers"), 3);
    EXPECT_TRUE(results["save"]);

    const json asha = byPhone("9000000001");
    // The id in a row's result is that of the stored customer, not the row number.
    EXPECT_EQ(asha["id"], results["result"][0]["id"]);
    EXPECT_EQ(asha["address"], "12, MG Road");
    EXPECT_EQ(asha["city"], "Bengaluru");
    EXPECT_EQ(asha["email"], "asha@example.in");
    EXPECT_EQ(asha["loyalty_tier"], "Silver");
    EXPECT_EQ(asha["loyalty_points"], 200);
    EXPECT_EQ(asha["segment"], "New");
    EXPECT_EQ(byPhone("9000000005")["loyalty_tier"], "Gold");
}

TEST_F(CustomerImport, OpeningBalancesEqualTheLedgerSum) {
    // Points and tier arrive as text. Blanks around a number are dropped (" 1500 " gives 1500) and
    // empty points mean 0. A tier matches whatever its case and is stored in its usual spelling;
    // an unknown or empty one becomes Bronze without refusing the row.
    const struct {
        const char* phone;
        const char* points;
        const char* tier;
        std::int64_t balance;
        const char* storedTier;
    } cases[] = {
        {"9100000001", "0", "Bronze", 0, "Bronze"},
        {"9100000002", "200", "Silver", 200, "Silver"},
        {"9100000003", " 1500 ", "PLATINUM", 1500, "Platinum"},
        {"9100000004", "", "Diamond", 0, "Bronze"},
        {"9100000005", "75", "", 75, "Bronze"},
    };
    json rows = json::array();
    // Row 1 of a file is its header, so customers start at 2.
    int n = 2;
    for (const auto& c : cases)
        rows.push_back({{"row", n++},
                        {"name", std::string("Customer ") + c.phone},
                        {"phone", c.phone},
                        {"points", c.points},
                        {"tier", c.tier}});
    const json results = cu::importCustomers(core, rows);
    // The balance must be the same in three places: the customer's own column, the sum of the
    // ledger rows and what getPointsBalance answers.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone);
        const json row = byPhone(c.phone);
        ASSERT_FALSE(row.is_null());
        EXPECT_EQ(row["loyalty_points"], c.balance);
        EXPECT_EQ(ledgerSum(row["id"]), c.balance);
        EXPECT_EQ(cu::getPointsBalance(core, row["id"]), c.balance);
        EXPECT_EQ(row["loyalty_tier"], c.storedTier);
    }
    // One adjustment row per non-zero balance, dated by the clock.
    const json ledger = db().query(
        "SELECT type, points, note, bill_id, created_at FROM reward_transactions ORDER BY id");
    // Five customers but three rows, for 200, 1500 and 75; the balances of 0 write nothing to the
    // ledger.
    ASSERT_EQ(ledger.size(), 3u);
    for (const auto& l : ledger) {
        EXPECT_EQ(l["type"], "ADJUST");
        EXPECT_EQ(l["note"], "Opening balance (import)");
        EXPECT_TRUE(l["bill_id"].is_null());
        // This is kNow in UTC; a local stamp would read 11:43:20.
        EXPECT_EQ(l["created_at"], "2024-06-10 06:13:20");
    }
    EXPECT_EQ(results.size(), 5u);
}

TEST_F(CustomerImport, RowWhoseLedgerWriteFailsLeavesNoCustomerAndOthersStillSave) {
    // A ledger that refuses one balance stands for any failure after the customer row is in.
    db().execute(
        "CREATE TRIGGER refuse_13 BEFORE INSERT ON reward_transactions WHEN NEW.points = 13 "
        "BEGIN SELECT RAISE(ABORT, 'ledger refused'); END");
    const json rows = json::array({
        {{"row", 2}, {"name", "First"}, {"phone", "9200000001"}, {"points", "10"}},
        {{"row", 3}, {"name", "Unlucky"}, {"phone", "9200000002"}, {"points", "13"}},
        {{"row", 4}, {"name", "Third"}, {"phone", "9200000003"}, {"points", "30"}},
    });
    // RAISE(ABORT) undoes only the ledger insert that hit the trigger. The customer row written
    // before it would stay unless the import itself takes the row back, and it must do so without
    // losing rows 2 and 4.
    const json results = cu::importCustomers(core, rows);
    EXPECT_EQ(messages(results),
              (std::vector<std::string>{"Row 2: \"First\" imported successfully",
                                        "Row 3: Failed — ledger refused",
                                        "Row 4: \"Third\" imported successfully"}));
    EXPECT_TRUE(byPhone("9200000002").is_null());
    EXPECT_EQ(count("customers"), 2);
    // 10 from the first row and 30 from the third; the refused 13 is not there.
    EXPECT_EQ(db().queryOne("SELECT SUM(points) AS s FROM reward_transactions")["s"], 40);
    // The same phone goes in cleanly afterwards: nothing of the failed try is left.
    const json again = cu::importCustomers(
        core, json::array({{{"row", 2}, {"name", "Unlucky"}, {"phone", "9200000002"}}}));
    // A customer left over from the failed try would make this phone a duplicate. No points are
    // sent, so the trigger, which is still in place, does not fire.
    EXPECT_TRUE(again[0]["ok"]);
}

TEST_F(CustomerImport, RefusedBatchIsRolledBackWhole) {
    // Rows must come as an array; anything else is refused as a whole with an error instead of
    // results per row.
    EXPECT_THROW(cu::importCustomers(core, json::object()), sv::Error);
    // An open transaction of our own makes BEGIN fail; nothing may be written.
    db().execute("BEGIN");
    // SQLite does not nest BEGIN, so the import cannot start its own transaction and must throw
    // rather than write inside the caller's.
    EXPECT_THROW(cu::importCustomers(
                     core, json::array({{{"row", 2}, {"name", "X"}, {"phone", "9300000001"}}})),
                 sv::Error);
    // Ends the test's own transaction; the import below could not begin while it was open.
    db().execute("ROLLBACK");
    EXPECT_EQ(count("customers"), 0);
    const json later = cu::importCustomers(
        core, json::array({{{"row", 2}, {"name", "X"}, {"phone", "9300000001"}}}));
    // Also shows that the refused call left nothing behind that stops the next one.
    EXPECT_TRUE(later[0]["ok"]);
}

TEST_F(CustomerImport, CustomerLedgerIsTheirOwnRowsNewestFirst) {
    const std::int64_t asha = addCustomer("Asha", "9000000001");
    const std::int64_t ben = addCustomer("Ben", "9000000002");
    addLedger(asha, nullptr, "EARN", 50, "2024-06-01 10:00:00");
    addLedger(asha, nullptr, "REDEEM", -20, "2024-06-09 10:00:00");
    addLedger(ben, nullptr, "EARN", 99, "2024-06-05 10:00:00");
    addLedger(asha, nullptr, "MILESTONE", 0, "2024-06-09 10:00:00");
    const json rows = call("getCustomerRewardTransactions", json::array({asha}))["result"];
    std::vector<std::string> seen;
    for (const auto& r : rows)
        seen.push_back(r["type"].get<std::string>() + " " + r["created_at"].get<std::string>());
    // REDEEM and MILESTONE share a stamp, so the later insert comes first: equal times are ordered
    // by newest row. MILESTONE is listed though its points are 0, and Ben's row is left out.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"MILESTONE 2024-06-09 10:00:00",
                                        "REDEEM 2024-06-09 10:00:00", "EARN 2024-06-01 10:00:00"}));
}

TEST_F(CustomerImport, ActiveCouponsAreTheCustomersOwnUsableOnes) {
    const std::int64_t asha = addCustomer("Asha", "9000000001");
    const std::int64_t ben = addCustomer("Ben", "9000000002");
    // Clock: 2024-06-10 11:43:20 local; expiries are local times, as validation reads them.
    const struct {
        // SOON ends 16 minutes 40 seconds after the local clock and EXPIRED 43 minutes 20 seconds
        // before it. Measured against the UTC time, 06:13:20, EXPIRED would still count as usable,
        // so this pair catches a mix-up of the two. NOEXPIRY has one use left of three, while
        // USEDUP has reached its limit. EVERYONE has no owner and so is not one of Asha's own.
        const char* code;
        json owner;
        int active, used, limit;
        json expires;
        bool listed;
    } cases[] = {
        {"LATER", asha, 1, 0, 1, "2024-07-01 00:00:00", true},
        {"SOON", asha, 1, 0, 1, "2024-06-10 12:00:00", true},
        {"NOEXPIRY", asha, 1, 2, 3, nullptr, true},
        {"EXPIRED", asha, 1, 0, 1, "2024-06-10 11:00:00", false},
        {"OFF", asha, 0, 0, 1, nullptr, false},
        {"USEDUP", asha, 1, 1, 1, nullptr, false},
        {"BENS", ben, 1, 0, 1, nullptr, false},
        {"EVERYONE", nullptr, 1, 0, 1, nullptr, false},
    };
    for (const auto& c : cases)
        db().execute(
            "INSERT INTO coupons (code, type, value, customer_id, is_active, used_count, "
            "usage_limit, expires_at) VALUES (?, 'FLAT', 100, ?, ?, ?, ?, ?)",
            json::array({c.code, c.owner, c.active, c.used, c.limit, c.expires}));
    std::vector<std::string> listed;
    for (const auto& r : cu::getCustomerActiveCoupons(core, asha)) listed.push_back(r["code"]);
    // Soonest expiry first, with coupons that never expire at the end. SQLite puts NULL first in
    // an ascending sort, so that place has to be asked for. LATER is inserted before SOON, so
    // insertion order would fail here.
    EXPECT_EQ(listed, (std::vector<std::string>{"SOON", "LATER", "NOEXPIRY"}));
    for (const auto& c : cases) {
        if (!c.listed || c.owner != json(asha)) continue;
        SCOPED_TRACE(c.code);
        // The list and validateCoupon must agree: a coupon shown to the customer has to be
        // accepted when it is used.
        EXPECT_TRUE(cu::validateCoupon(core, c.code, 1000, asha)["valid"]);
    }
}

}  // namespace
