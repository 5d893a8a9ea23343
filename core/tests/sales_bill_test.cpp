// The bill engine's sale: numbering, sums, points, coupons, the one transaction, and the steps
// after the commit that may fail without failing the sale.
#include <cmath>
#include <string>
#include <vector>

#include "sales/bill_math.h"
#include "sales_fixture.h"

namespace {

using sv::json;

// Runs whole sales through the bill operation and compares the answer with the rows left behind:
// bill, items, stock, coupon, customer, points ledger and audit log. A sale has its shape checked,
// its sums worked out and its rows written in one transaction; tier, milestone, referral and audit
// steps follow the commit. A failure before the commit must leave the database as it was and give
// an error, while a later one becomes a warning and the bill is still returned. The tests provoke
// such failures with dropped tables, triggers and denied reads.
class Sale : public svtest::SalesDb {};

// A cash sale of the lines, no salesman, no customer; tests add the fields they need.
json cart(const json& lines, double cash = 500) {
    // A default line(p, 1) comes to 100 plus 18 GST, so 500 in cash covers a small cart.
    return json{{"lines", lines}, {"paymentMode", "CASH"}, {"cashReceived", cash}};
}

TEST_F(Sale, BillNumbersFollowTheLargestId) {
    const std::int64_t p = addProduct("Rice", 100);
    struct Case {
        std::int64_t lastId;  // 0: empty table
        const char* expected;
    };
    for (const Case c :
         {Case{0, "BILL-00001"}, Case{41, "BILL-00042"}, Case{99999, "BILL-100000"}}) {
        SCOPED_TRACE(c.expected);
        db().execute("DELETE FROM bills");
        // The planted row bears the number OLD, so the next number can only come from its id. 41
        // leads to 42, padded to five digits; 99999 leads to 100000, which grows to six.
        if (c.lastId > 0)
            db().execute("INSERT INTO bills (id, bill_number) VALUES (?, 'OLD')",
                         json::array({c.lastId}));
        const json b = bill(cart(json::array({line(p, 1)})));
        EXPECT_EQ(b["bill_number"], c.expected);
        EXPECT_EQ(b["id"], c.lastId + 1);
        // The items point at the new bill.
        EXPECT_EQ(call("getBillItems", json::array({b["id"]}))["result"][0]["bill_id"], b["id"]);
    }
}

TEST_F(Sale, OneDiscountedLineWithGst) {
    const std::int64_t p = addProduct("Shirt", 10);
    // Gross is 2 × the MRP of 120 = 240, net is 2 × 100 less 10 % = 180, and the discount is their
    // difference, 60. GST is 18 % of 180 = 32.4, payable 212.4, change 500 − 212.4 = 287.6. The
    // stored net_amount is the payable sum with GST, not the 180.
    const json b = bill({{"lines", json::array({line(p, 2, 100, 10, 18, 120)})},
                         {"salesmanId", 3},
                         {"salesmanName", "Ravi"},
                         {"commissionPct", 2.5},
                         {"paymentMode", "CARD"},
                         {"cashReceived", 500}});
    EXPECT_EQ(b["gross_amount"], 240.0);
    EXPECT_EQ(b["total_discount"], 60.0);
    EXPECT_NEAR(b["gst_amount"].get<double>(), 32.4, 1e-9);
    EXPECT_NEAR(b["net_amount"].get<double>(), 212.4, 1e-9);
    EXPECT_NEAR(b["change_amount"].get<double>(), 287.6, 1e-9);
    EXPECT_EQ(b["salesman_id"], 3);
    EXPECT_EQ(b["salesman_name"], "Ravi");
    EXPECT_EQ(b["commission_pct"], 2.5);
    EXPECT_EQ(b["payment_mode"], "CARD");
    EXPECT_EQ(b["status"], "COMPLETED");
    EXPECT_EQ(b["customer_state"], "Karnataka");
    EXPECT_EQ(b["created_at"], "2024-06-10 06:13:20");
    EXPECT_TRUE(b["customer_id"].is_null());
    EXPECT_TRUE(b["coupon_id"].is_null());
    // Points are earned only by a customer, and this sale names none.
    EXPECT_EQ(b["points_earned"], 0);

    const json items = call("getBillItems", json::array({b["id"]}))["result"];
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["product_id"], p);
    // The item bears the name Product and the id, not Shirt, under which the product was added.
    EXPECT_EQ(items[0]["product_name"], "Product " + std::to_string(p));
    EXPECT_EQ(items[0]["quantity"], 2);
    EXPECT_EQ(items[0]["mrp"], 120.0);
    EXPECT_EQ(items[0]["selling_price"], 100.0);
    EXPECT_EQ(items[0]["purchase_price"], 70.0);
    EXPECT_EQ(items[0]["discount"], 10.0);
    EXPECT_EQ(items[0]["gst_rate"], 18.0);
    EXPECT_NEAR(items[0]["gst_amount"].get<double>(), 32.4, 1e-9);
    EXPECT_EQ(items[0]["total"], 180.0);
    EXPECT_EQ(stock(p), 8);
    EXPECT_EQ(call("getBillById", json::array({b["id"]}))["result"], b);
}

TEST_F(Sale, SumsAsATable) {
    namespace sa = sv::sales;
    // The four numbers after the name go into computeTotals, the last four are expected from it.
    // Payable is 180 − coupon − points discount + 32.4, held at 0 from below.
    struct Case {
        const char* name;
        double coupon, redeemed, pointsDiscount, cash;
        double payable, totalDiscount, change, charged;
    };
    // One line: net 180, GST 32.4, gross 240.
    const std::vector<Case> cases = {
        {"plain", 0, 0, 0, 500, 212.4, 60, 287.6, 0},
        {"coupon", 50, 0, 0, 200, 162.4, 110, 37.6, 0},
        {"coupon above net plus GST", 300, 0, 0, 100, 0, 360, 100, 0},
        {"points above net plus GST", 0, 2000, 500, 0, 0, 560, 0, 2000},
        {"points cut by the cap", 0, 1000, 150, 0, 62.4, 210, 0, 600},
        {"points without a discount given", 0, 40, 0, 0, 202.4, 70, 0, 40},
        {"cash short of payable", 0, 0, 0, 100, 212.4, 60, 0, 0},
    };
    // With the default rate of 0.25 rupees a point, a discount of 150 is worth 150 / 0.25 = 600
    // points, so 600 of the 1,000 asked are charged. When no discount is given it is worked out
    // from the points: 40 × 0.25 = 10, and 212.4 − 10 = 202.4.
    const std::vector<sa::BillLine> lines = sa::readLines(json::array({line(1, 2, 100, 10)}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sa::BillTotals t = sa::computeTotals(lines, c.cash, c.coupon, c.redeemed,
                                                   c.pointsDiscount, true, sa::PointRates{});
        EXPECT_NEAR(t.payable, c.payable, 1e-9);
        // Coupon and points count in full even where they exceed the bill: 60 + 300 = 360 although
        // payable stops at 0.
        EXPECT_NEAR(t.totalDiscount, c.totalDiscount, 1e-9);
        EXPECT_NEAR(t.change, c.change, 1e-9);
        EXPECT_EQ(t.pointsCharged, c.charged);
        // One point for each full rupee payable at the default rate: 212.4 earns 212.
        EXPECT_EQ(t.pointsEarned, std::floor(c.payable));
    }
    // A rate of 0 charges what was asked.
    const sa::BillTotals free = sa::computeTotals(lines, 0, 0, 40, 10, true, sa::PointRates{0, 1});
    // The charge is normally the discount divided by the rate, which a rate of 0 does not allow,
    // so the 40 points asked stand.
    EXPECT_EQ(free.pointsCharged, 40);
}

TEST_F(Sale, DiscountsBeyondNetPlusGstGiveZeroPayable) {
    const std::int64_t p = addProduct("Soap", 10);
    const std::int64_t c = addCustomer("Asha", "9000000001", {{"loyalty_points", 5000}});
    json sale = cart(json::array({line(p, 1)}), 0);
    sale["customerId"] = c;
    sale["customerName"] = "Asha";
    sale["couponCode"] = "BIG";
    // The bill is 100 + 18 = 118 and the discounts are 90 + 100 = 190, so payable is held at 0. No
    // coupon BIG was added: the cart's discount counts all the same.
    sale["couponDiscount"] = 90;
    sale["pointsRedeemed"] = 400;
    sale["pointsDiscount"] = 100;
    const json b = bill(sale);
    EXPECT_EQ(b["net_amount"], 0.0);
    EXPECT_EQ(b["change_amount"], 0.0);
    EXPECT_EQ(b["points_earned"], 0);
    EXPECT_EQ(b["points_redeemed"], 400);
    EXPECT_EQ(b["points_discount"], 100.0);
    // 20 is the gap between the MRP of 120 and the price of 100; the other two are added in full.
    EXPECT_EQ(b["total_discount"], 20.0 + 90 + 100);
    // Nothing earned: the customer's totals stay; the redemption is still charged.
    const json after = customer(c);
    EXPECT_EQ(after["visit_count"], 0);
    EXPECT_EQ(after["total_spent"], 0.0);
    EXPECT_TRUE(after["last_visit"].is_null());
    // 100 rupees at 0.25 a point is 400 points, all that was asked.
    EXPECT_EQ(after["loyalty_points"], 5000 - 400);
    // The opening 5,000 stands only in the customer's column, so the ledger holds just this
    // redemption.
    EXPECT_EQ(ledgerSum(c), -400);
}

TEST_F(Sale, CouponByIdByCodeOrUnknown) {
    const std::int64_t p = addProduct("Tea", 100);
    // The numbers are the uses allowed and, for BYID, the one use already made.
    const std::int64_t once = addCoupon("ONCE", 1);
    const std::int64_t twice = addCoupon("TWICE", 2);
    const std::int64_t byId = addCoupon("BYID", 3, 1);

    auto withCoupon = [&](json id, const std::string& code) {
        json sale = cart(json::array({line(p, 1)}));
        sale["couponId"] = id;
        sale["couponCode"] = code;
        sale["couponDiscount"] = 20;
        return bill(sale);
    };
    // Unknown code: stored with no coupon id, no coupon touched.
    const json before = db().query("SELECT * FROM coupons ORDER BY id");
    json b = withCoupon(nullptr, "NOSUCH");
    EXPECT_EQ(b["coupon_code"], "NOSUCH");
    EXPECT_TRUE(b["coupon_id"].is_null());
    EXPECT_EQ(b["coupon_discount"], 20.0);
    EXPECT_EQ(db().query("SELECT * FROM coupons ORDER BY id"), before);

    // Found by code; the last allowed use closes it.
    b = withCoupon(nullptr, "ONCE");
    EXPECT_EQ(b["coupon_id"], once);
    // One of one use is spent, so is_active turns 0; TWICE stays open after its first use.
    EXPECT_EQ(coupon(once), json({{"used_count", 1}, {"is_active", 0}}));
    b = withCoupon(nullptr, "TWICE");
    EXPECT_EQ(coupon(twice), json({{"used_count", 1}, {"is_active", 1}}));
    // A given id wins over the code.
    b = withCoupon(byId, "TWICE");
    EXPECT_EQ(b["coupon_id"], byId);
    EXPECT_EQ(coupon(byId), json({{"used_count", 2}, {"is_active", 1}}));
    // TWICE keeps its count of 1 although its code was sent: the sale uses up one coupon, the one
    // stored on the bill.
    EXPECT_EQ(coupon(twice), json({{"used_count", 1}, {"is_active", 1}}));
}

TEST_F(Sale, WalkInSaleWritesNoLedgerAndChangesNoCustomer) {
    const std::int64_t p = addProduct("Pen", 10);
    const std::int64_t c = addCustomer("Bystander", "9000000002");
    const json customersBefore = db().query("SELECT * FROM customers");
    // Points asked for without a customer are stored but charge nobody.
    const json b = bill({{"lines", json::array({line(p, 3)})},
                         {"paymentMode", "UPI"},
                         {"cashReceived", 0},
                         {"customerName", "Walk-in Customer"},
                         {"pointsRedeemed", 100},
                         {"pointsDiscount", 25}});
    EXPECT_TRUE(b["customer_id"].is_null());
    EXPECT_EQ(b["customer_name"], "Walk-in Customer");
    EXPECT_EQ(b["points_earned"], 0);
    EXPECT_EQ(count("reward_transactions"), 0);
    EXPECT_EQ(db().query("SELECT * FROM customers"), customersBefore);
    EXPECT_EQ(customer(c)["visit_count"], 0);
}

TEST_F(Sale, CustomerEarnsAndRedeemsInTheSameTransaction) {
    const std::int64_t p = addProduct("Kurta", 10, 1200, 1000, 18);
    const std::int64_t c = addCustomer("Meera", "9000000003", {{"loyalty_points", 1000}});
    // Ledger rows for the balance already held, so ledger and column agree from the start.
    addLedger(c, nullptr, "EARN", 1000);

    // 1000 points asked; the cart's 50 % cap gave only 150 rupees: 600 points are charged.
    json sale = cart(json::array({line(p, 1, 1000, 0, 18, 1200)}), 1100);
    sale["customerId"] = c;
    sale["customerName"] = "Meera";
    sale["pointsRedeemed"] = 1000;
    sale["pointsDiscount"] = 150;
    const json b = bill(sale);
    // P = 1000 − 150 + 180 = 1030; E = 1030.
    EXPECT_EQ(b["net_amount"], 1030.0);
    // One point per rupee of the payable 1,030, GST included.
    EXPECT_EQ(b["points_earned"], 1030);
    // The bill keeps the 1,000 points asked, while the ledger and the balance take the 600
    // charged.
    EXPECT_EQ(b["points_redeemed"], 1000);
    EXPECT_EQ(b["points_discount"], 150.0);
    // The opening ledger row has no bill and is left out. The sale's own rows come in the order
    // EARN, then REDEEM.
    const json ledger = db().query(
        "SELECT type, points, note, bill_id, created_at FROM reward_transactions WHERE bill_id "
        "IS NOT NULL ORDER BY id");
    EXPECT_EQ(ledger, json::parse(R"([
        {"type":"EARN","points":1030,"note":"Purchase ₹1,030.00 → +1030 pts","bill_id":1,
         "created_at":"2024-06-10 06:13:20"},
        {"type":"REDEEM","points":-600,"note":"Redeemed 600 pts → ₹150.00 discount","bill_id":1,
         "created_at":"2024-06-10 06:13:20"}])"));
    const json after = customer(c);
    EXPECT_EQ(after["loyalty_points"], 1000 + 1030 - 600);
    EXPECT_EQ(after["total_spent"], 1030.0);
    EXPECT_EQ(after["visit_count"], 1);
    EXPECT_EQ(after["last_visit"], "2024-06-10 06:13:20");
    EXPECT_EQ(ledgerSum(c), after["loyalty_points"].get<double>());
}

TEST_F(Sale, RatesComeFromTheLoyaltyConfiguration) {
    const std::int64_t p = addProduct("Bag", 10, 500, 500, 0);
    const std::int64_t c = addCustomer("Ira", "9000000004", {{"loyalty_points", 100}});
    // The rates are stored as text. They are changed before the sale, whose figures must then
    // differ from those of the defaults, 0.25 and 1.
    db().execute("UPDATE loyalty_config SET value = '0.5' WHERE key = 'rupees_per_point'");
    db().execute("UPDATE loyalty_config SET value = '0.1' WHERE key = 'points_per_rupee'");
    // No discount given: D = 40 × 0.5 = 20; P = 480; E = floor(48.0...) = 48.
    json sale = cart(json::array({line(p, 1, 500, 0, 0, 500)}));
    sale["customerId"] = c;
    sale["customerName"] = "Ira";
    sale["pointsRedeemed"] = 40;
    const json b = bill(sale);
    EXPECT_EQ(b["points_discount"], 20.0);
    EXPECT_EQ(b["net_amount"], 480.0);
    EXPECT_EQ(b["points_earned"], 48);
    EXPECT_EQ(customer(c)["loyalty_points"], 100 + 48 - 40);
}

TEST_F(Sale, AFailingThirdStatementLeavesNoTrace) {
    const std::int64_t p = addProduct("Lamp", 5);
    const std::int64_t c = addCustomer("Dev", "9000000005", {{"loyalty_points", 500}});
    addCoupon("SAVE", 5);
    // Statement 3 is the first line's stock update.
    db().execute(
        "CREATE TRIGGER stock_locked BEFORE UPDATE ON products BEGIN SELECT RAISE(ABORT, "
        "'stock is locked'); END");
    const json before = snapshot();
    // Takes away a save request left by the setup, so that save in the answer speaks of this sale
    // alone.
    core.takeSaveRequest();
    json record = cart(json::array({line(p, 1), line(p, 1)}));
    record["customerId"] = c;
    record["customerName"] = "Dev";
    record["couponCode"] = "SAVE";
    record["couponDiscount"] = 10;
    record["pointsRedeemed"] = 100;
    record["pointsDiscount"] = 25;
    const json e = sale(record);
    EXPECT_EQ(e, json({{"ok", false}, {"error", "stock is locked"}, {"save", false}}));
    EXPECT_EQ(snapshot(), before);
    // An error inside the transaction is given as the answer and is not logged as a warning too.
    EXPECT_TRUE(core.lines(sv::LogLevel::Warning, "").empty());
}

TEST_F(Sale, AuditRowNamesTheBillAndItsPoints) {
    const std::int64_t p = addProduct("Cap", 10);
    const std::int64_t c = addCustomer("Nia", "9000000006");
    // 2 × 100 less 10 % plus GST is 212.40, which earns 212 points. The second sale has no acting
    // user and no customer, so its audit row is signed SYSTEM and shows 0 points.
    json first = cart(json::array({line(p, 2, 100, 10)}));
    first["customerId"] = c;
    first["customerName"] = "Nia";
    first["sendWhatsapp"] = true;
    first["actingUser"] = "cashier1";
    bill(first);
    bill(cart(json::array({line(p, 1)})));
    EXPECT_EQ(db().query("SELECT user_id, action, details FROM audit_log ORDER BY id"),
              json::parse(R"([
        {"user_id":"cashier1","action":"CREATE_BILL","details":
         "Bill #BILL-00001 generated successfully. Total: ₹212.40. Points Earned: 212, Redeemed: 0."},
        {"user_id":"SYSTEM","action":"CREATE_BILL","details":
         "Bill #BILL-00002 generated successfully. Total: ₹118.00. Points Earned: 0, Redeemed: 0."}
        ])"));
    EXPECT_EQ(call("getBillById", json::array({1}))["result"]["send_whatsapp"], 1);
    EXPECT_EQ(call("getBillById", json::array({2}))["result"]["send_whatsapp"], 0);
}

TEST_F(Sale, AFailureAfterTheCommitStillReturnsTheBill) {
    const std::int64_t p = addProduct("Mug", 10);
    // The audit row is written after the commit, so its missing table cannot undo the sale.
    db().execute("DROP TABLE audit_log");
    core.takeSaveRequest();
    const json e = sale(cart(json::array({line(p, 1)})));
    ASSERT_TRUE(e["ok"].get<bool>()) << e.dump();
    // The sale was committed, so a save must still be asked for even though a later step failed.
    EXPECT_TRUE(e["save"].get<bool>());
    EXPECT_EQ(e["result"]["bill_number"], "BILL-00001");
    EXPECT_EQ(e["result"], call("getBillById", json::array({1}))["result"]);
    EXPECT_EQ(stock(p), 9);
    const auto w = warnings();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], "[bills] Non-critical side-effect failed: no such table: audit_log");
}

TEST_F(Sale, UnreadableBillIsBuiltFromWhatWasStored) {
    const std::int64_t p = addProduct("Fan", 10);
    const std::int64_t c = addCustomer("Om", "9000000007");
    // An ordinary sale comes first: the tested bill is then number 2, and the audit log already
    // has one row.
    bill(cart(json::array({line(p, 1)})));
    // SQLite asks the authorizer while it compiles a statement, and this one refuses reads of
    // bills once the sale is committed. The bill is stored but cannot be read back for the answer.
    sqlite3_set_authorizer(db().handle(), svtest::denyBillReadsAfterCommit, db().handle());
    const json e = sale({{"lines", json::array({line(p, 2, 100, 10)})},
                         {"salesmanId", 4},
                         {"salesmanName", "Sam"},
                         {"commissionPct", 2},
                         {"paymentMode", "CASH"},
                         {"cashReceived", 300},
                         {"customerId", c},
                         {"customerName", "Om"},
                         {"sendWhatsapp", false},
                         {"actingUser", "admin"}});
    // Removed before the stored bill is fetched for comparison, which would be refused otherwise.
    sqlite3_set_authorizer(db().handle(), nullptr, nullptr);
    ASSERT_TRUE(e["ok"].get<bool>()) << e.dump();
    const json stored = call("getBillById", json::array({2}))["result"];
    // Every column as stored, the numbers compared by value.
    ASSERT_EQ(e["result"].size(), stored.size());
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        SCOPED_TRACE(it.key());
        const json& built = e["result"][it.key()];
        if (it.value().is_number())
            EXPECT_EQ(built.get<double>(), it.value().get<double>());
        else
            EXPECT_EQ(built, it.value());
    }
    // The read back and the look-ups failed; the audit row was still written.
    EXPECT_EQ(warnings().size(), 2u);
    EXPECT_EQ(count("audit_log"), 2);
    EXPECT_EQ(customer(c)["visit_count"], 1);
}

TEST_F(Sale, FollowUpsRaiseTheTierAndRewardTheReferrer) {
    const std::int64_t p = addProduct("Sofa", 10, 6000, 5000, 0);
    const std::int64_t referrer = addCustomer("Ref", "9000000008");
    const std::int64_t c = addCustomer("New", "9000000009", {{"referrer_id", referrer}});
    // Each sale is 5,000 with no GST: the first brings the spend to 5,000 and the tier to Silver,
    // the second brings it to 10,000.
    json args = cart(json::array({line(p, 1, 5000, 0, 0, 6000)}), 5000);
    args["customerId"] = c;
    args["customerName"] = "New";
    bill(args);
    EXPECT_EQ(customer(c)["loyalty_tier"], "Silver");
    // The referrer gets 200 points for the first purchase of the customer they brought.
    EXPECT_EQ(customer(referrer)["loyalty_points"], 200);
    // The second bill is no first purchase: no second award. 10,000 crossed: a spend coupon.
    bill(args);
    EXPECT_EQ(customer(referrer)["loyalty_points"], 200);
    EXPECT_EQ(db().query("SELECT type, bill_id FROM reward_transactions WHERE type IN "
                         "('REFERRAL', 'MILESTONE') ORDER BY id"),
              json::parse(R"([{"type":"REFERRAL","bill_id":1},{"type":"MILESTONE","bill_id":2}])"));
    // A balance changed without its ledger row in one of these steps, or the reverse, would break
    // this.
    EXPECT_EQ(ledgerSum(c), customer(c)["loyalty_points"].get<double>());
    EXPECT_TRUE(warnings().empty());
}

// The follow-ups read the spend from the index of kept bills and the visits from every bill.
TEST_F(Sale, AVoidedBillIsAVisitButNoSpendInTheFollowUps) {
    const std::int64_t p = addProduct("Lamp", 100, 4000, 3000, 0);
    const std::int64_t c = addCustomer("Ira", "9000000011");
    json args = cart(json::array({line(p, 1, 4000, 0, 0, 4000)}), 4000);
    args["customerId"] = c;
    args["customerName"] = "Ira";
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 9; ++i) ids.push_back(bill(args)["id"].get<std::int64_t>());
    // Stops before the last id, so eight bills are voided and the ninth stays.
    for (std::size_t i = 0; i + 1 < ids.size(); ++i)
        ASSERT_TRUE(
            call("voidBill", json::array({ids[i], {{"reason", "Test"}}}))["ok"].get<bool>());
    // Kept: the ninth bill's 4,000. The tenth makes 8,000 (Silver, no 10,000 crossed) and is the
    // tenth visit; counting the voided bills' spend would make it Gold.
    const json tenth = bill(args);
    EXPECT_EQ(customer(c)["loyalty_tier"], "Silver");
    const json notes =
        db().query("SELECT note FROM reward_transactions WHERE type = 'MILESTONE' AND bill_id = ?",
                   json::array({tenth["id"]}));
    // A single note: the visit milestone was reached, and no spend milestone with it.
    ASSERT_EQ(notes.size(), 1u) << notes.dump();
    EXPECT_EQ(notes[0]["note"].get<std::string>().rfind("🎉 10th visit", 0), 0u);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(Sale, FailingTierAndMilestoneStepsAreLoggedAndIgnored) {
    const std::int64_t p = addProduct("Bed", 10, 12000, 11000, 0);
    const std::int64_t c = addCustomer("Zoe", "9000000010");
    // The trigger fires only on an update of the tier column, so the points and spend of the sale
    // can still be written.
    db().execute(
        "CREATE TRIGGER tier_locked BEFORE UPDATE OF loyalty_tier ON customers BEGIN SELECT "
        "RAISE(ABORT, 'tier is locked'); END");
    // The sale carries no coupon, so the missing table is a matter for the steps after the commit.
    db().execute("DROP TABLE coupons");
    json record = cart(json::array({line(p, 1, 11000, 0, 0, 12000)}), 11000);
    record["customerId"] = c;
    record["customerName"] = "Zoe";
    const json e = sale(record);
    ASSERT_TRUE(e["ok"].get<bool>()) << e.dump();
    EXPECT_EQ(e["result"]["net_amount"], 11000.0);
    const auto w = warnings();
    // The two steps fail apart from each other: the error in the tier step does not stop the
    // milestone step, and neither stops the audit row.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0], "[bills] Non-critical side-effect failed: tier is locked");
    EXPECT_EQ(w[1].rfind("[bills] Non-critical side-effect failed: no such table: coupons", 0), 0u);
    // The sale and its points stand.
    EXPECT_EQ(customer(c)["loyalty_points"], 11000);
    EXPECT_EQ(count("audit_log"), 1);
}

TEST_F(Sale, AbsentFieldsTakeTheirDefaults) {
    const std::int64_t p = addProduct("Ink", 10);
    // Only lines and cash are sent, so the fields checked below are defaults: null for ids, empty
    // text for the customer name and coupon code, 0 for amounts.
    const json b = bill({{"lines", json::array({line(p, 1)})}, {"cashReceived", 200}});
    EXPECT_TRUE(b["salesman_id"].is_null());
    EXPECT_EQ(b["payment_mode"], "CASH");
    EXPECT_TRUE(b["customer_id"].is_null());
    EXPECT_EQ(b["customer_name"], "");
    EXPECT_EQ(b["coupon_code"], "");
    EXPECT_EQ(b["coupon_discount"], 0.0);
    EXPECT_EQ(b["points_redeemed"], 0);
    EXPECT_EQ(b["points_discount"], 0.0);
    EXPECT_EQ(b["send_whatsapp"], 0);
    EXPECT_EQ(db().queryOne("SELECT user_id FROM audit_log")["user_id"], "SYSTEM");
}

// A misspelt or mistyped field would otherwise be a silent 0 on the bill.
TEST_F(Sale, ASaleOfTheWrongShapeIsRefusedBeforeAnythingIsWritten) {
    const std::int64_t p = addProduct("Ink", 10);
    const json lines = json::array({line(p, 1)});
    // Each args entry is the whole argument list, not just the sale record, so a missing or
    // positional argument can be tried too.
    const struct {
        const char* name;
        json args;
        const char* error;
    } cases[] = {
        {"positional values", json::array({lines, nullptr, "", 0, "CASH", 200}),
         "The sale must be one record of named fields"},
        {"no argument", json::array(), "The sale must be one record of named fields"},
        {"lines not a list", json::array({{{"lines", "not a list"}}}), "Cart lines must be a list"},
        {"misspelt field", json::array({{{"lines", lines}, {"pointsRedeemd", 40}}}),
         "The sale has no field named pointsRedeemd"},
        {"amount as text", json::array({{{"lines", lines}, {"couponDiscount", "10"}}}),
         "The sale's couponDiscount must be a number"},
        {"name as a number", json::array({{{"lines", lines}, {"customerName", 7}}}),
         "The sale's customerName must be text"},
        {"flag as text", json::array({{{"lines", lines}, {"sendWhatsapp", "yes"}}}),
         "The sale's sendWhatsapp must be true or false"},
    };
    const json before = snapshot();
    core.takeSaveRequest();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call("createBill", c.args),
                  json({{"ok", false}, {"error", c.error}, {"save", false}}));
    }
    // One comparison after the loop covers every case, as a write by one of them would still be
    // there.
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
