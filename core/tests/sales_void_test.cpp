// Voiding a bill: stock, customer totals, coupon use and points come back in one transaction with
// the void's audit row; a void without a reason, a second void and an unknown bill fail before
// anything is written.
#include <string>

#include "sales_fixture.h"

namespace {

using sv::json;

// Sells through the fixture's bill helper, cancels the sale through the voidBill operation, and
// checks that what the sale took or gave has been undone. A test first adds its products, with
// customers and coupons where it needs them, then voids by bill id and reads the tables back. Sale
// and void share one database and one clock, so the tests that check times move the clock between
// the two. Refused and failed voids are checked by comparing a snapshot taken just before the call
// with one taken after it, along with the error text.
class Void : public svtest::SalesDb {
  protected:
    // The id is json so that a test can pass the id from a bill's answer or a plain number. The
    // default reason is needed because a void without one is refused.
    json voidBill(const json& id, const json& how = {{"reason", "Wrong item rung up"}}) {
        return call("voidBill", json::array({id, how}));
    }
    // Filters on the action because the sale writes an audit row of its own.
    json auditRows() {
        return db().query(
            "SELECT user_id, action, details, created_at FROM audit_log WHERE action = "
            "'VOID_BILL' ORDER BY id");
    }
};

TEST_F(Void, RestoresStockCouponUseAndPoints) {
    const std::int64_t rice = addProduct("Rice", 20, 60, 50, 5);
    const std::int64_t oil = addProduct("Oil", 10, 200, 180, 12);
    const std::int64_t c = addCustomer("Asha", "9000000001", {{"loyalty_points", 800}});
    // The customer's row starts with 800 points, so the ledger needs a matching entry; without it
    // the ledger sum would end at 0 and not agree with the balance.
    addLedger(c, nullptr, "EARN", 800);
    const std::int64_t once = addCoupon("ONCE", 1);
    // Earns and redeems, uses the coupon's only use.
    const json b =
        bill({{"lines", json::array({line(rice, 4, 50, 0, 5, 60), line(oil, 2, 180, 10, 12, 200)})},
              {"salesmanId", 1},
              {"salesmanName", "Ravi"},
              {"commissionPct", 2},
              {"paymentMode", "CASH"},
              {"cashReceived", 1000},
              {"customerId", c},
              {"customerName", "Asha"},
              {"couponCode", "ONCE"},
              {"couponDiscount", 30},
              {"pointsRedeemed", 400},
              {"pointsDiscount", 100}});
    // The coupon allows one use, so this sale both counts it and switches it off; the void has to
    // undo both.
    ASSERT_EQ(coupon(once), json({{"used_count", 1}, {"is_active", 0}}));
    ASSERT_EQ(stock(rice), 16);
    ASSERT_EQ(stock(oil), 8);

    setNow(kNow + 3600);
    // Takes any save request still pending from the sale, so that the save flag in the next answer
    // speaks for the void alone.
    core.takeSaveRequest();
    const json e = voidBill(b["id"]);
    EXPECT_EQ(e, json({{"ok", true}, {"result", nullptr}, {"save", true}}));

    const json after = call("getBillById", json::array({b["id"]}))["result"];
    EXPECT_EQ(after["status"], "VOID");
    EXPECT_EQ(after["voided_at"], "2024-06-10 07:13:20");
    EXPECT_EQ(stock(rice), 20);
    EXPECT_EQ(stock(oil), 10);
    EXPECT_EQ(coupon(once), json({{"used_count", 0}, {"is_active", 1}}));
    const json now = customer(c);
    EXPECT_EQ(now["loyalty_points"], 800);
    EXPECT_EQ(now["visit_count"], 0);
    EXPECT_EQ(now["total_spent"], 0.0);
    EXPECT_EQ(ledgerSum(c), now["loyalty_points"].get<double>());
    // The void leaves the sale's two entries in place and adds opposite ones. Rice is 4 × 50 plus
    // 5% = 210.00; oil is 2 × (180 − 10) plus 12% = 380.80. Less 30 for the coupon and 100 for
    // points, 460.80 is payable and earns 460. The balance runs 800 + 460 − 400 = 860 after the
    // sale, then 860 − 460 + 400 = 800 after the void.
    EXPECT_EQ(db().query("SELECT type, points, note FROM reward_transactions WHERE bill_id = ? "
                         "ORDER BY id",
                         json::array({b["id"]})),
              json::parse(R"([
        {"type":"EARN","points":460,"note":"Purchase ₹460.80 → +460 pts"},
        {"type":"REDEEM","points":-400,"note":"Redeemed 400 pts → ₹100.00 discount"},
        {"type":"EXPIRE","points":-460,"note":"Points reversed: bill #1 voided"},
        {"type":"EARN","points":400,"note":"Points restored: bill #1 voided"}])"));
    // The sale's row, then the void's.
    EXPECT_EQ(count("audit_log"), 2);
}

TEST_F(Void, WritesItsAuditRowWithTheNumberAmountAndReasonAtTheVoidsTime) {
    const std::int64_t p = addProduct("Kettle", 5, 1300, 1180, 18);
    const json b =
        bill({{"lines", json::array({line(p, 1, 1180, 0, 18, 1300)})}, {"cashReceived", 2000}});
    setNow(kNow + 7200);
    // The blanks around the reason and the line break inside it test the clean-up: the ends are
    // trimmed and the break becomes one space in the audit text.
    ASSERT_TRUE(voidBill(b["id"], {{"reason", "  Customer returned it\nunopened  "},
                                   {"actingUser", 1}})["ok"]
                    .get<bool>());
    // The amount is 1180 plus 18% = 1392.40, written with a thousands comma. The acting user's
    // number is stored as text.
    EXPECT_EQ(auditRows(),
              json::array({{{"user_id", "1"},
                            {"action", "VOID_BILL"},
                            {"details", "Bill " + b["bill_number"].get<std::string>() +
                                            " voided. Amount: ₹1,392.40. Reason: Customer "
                                            "returned it unopened"},
                            {"created_at", "2024-06-10 08:13:20"}}}));
}

TEST_F(Void, WithoutAReasonIsRefusedAndChangesNothing) {
    const std::int64_t p = addProduct("Mug", 10);
    const json b = bill({{"lines", json::array({line(p, 2)})}, {"cashReceived", 500}});
    struct Case {
        const char* name;
        json args;
        const char* error;
    };
    // Holds the whole argument list, not just the reason, because the first case leaves the second
    // argument out. The no-break space in the blanks case must count as blank too.
    const std::vector<Case> cases = {
        {"no second argument", json::array({b["id"]}), "A void needs a reason"},
        {"empty reason", json::array({b["id"], {{"reason", ""}}}), "A void needs a reason"},
        {"blanks only", json::array({b["id"], {{"reason", " \t\n\u00a0"}}}),
         "A void needs a reason"},
        {"reason left out", json::array({b["id"], {{"actingUser", 1}}}), "A void needs a reason"},
        {"reason not text", json::array({b["id"], {{"reason", 5}}}),
         "The void's reason must be text"},
        {"unknown field", json::array({b["id"], {{"why", "x"}}}),
         "The void has no field named why"},
    };
    // Taken once for all cases, so a write by one refused call also shows up in the cases after
    // it.
    const json before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core.takeSaveRequest();
        EXPECT_EQ(call("voidBill", c.args),
                  json({{"ok", false}, {"error", c.error}, {"save", false}}));
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(Void, TwiceFailsTheSecondTimeAndChangesNothing) {
    const std::int64_t p = addProduct("Pen", 10);
    const std::int64_t c = addCustomer("Om", "9000000002");
    // No coupon named NOSUCH was added, so the first void also shows that a code without a coupon
    // row does not stop it.
    const json b = bill({{"lines", json::array({line(p, 1)})},
                         {"cashReceived", 200},
                         {"customerId", c},
                         {"customerName", "Om"},
                         {"couponCode", "NOSUCH"},
                         {"couponDiscount", 5}});
    ASSERT_TRUE(voidBill(b["id"])["ok"].get<bool>());
    const json before = snapshot();
    core.takeSaveRequest();
    EXPECT_EQ(voidBill(b["id"]),
              json({{"ok", false}, {"error", "Bill is already voided"}, {"save", false}}));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Void, UnknownBillIsNotFound) {
    const json before = snapshot();
    EXPECT_EQ(voidBill(99), json({{"ok", false}, {"error", "Bill not found"}, {"save", false}}));
    EXPECT_EQ(snapshot(), before);
    // Reading an unknown bill is no error: the bill comes back as null and its items as an empty
    // list.
    EXPECT_EQ(call("getBillById", json::array({99}))["result"], nullptr);
    EXPECT_EQ(call("getBillItems", json::array({99}))["result"], json::array());
}

TEST_F(Void, CustomerTotalsComeDownEvenWithoutPointsAndNeverBelowZero) {
    const std::int64_t p = addProduct("Sweet", 10, 1, 0.5, 0);
    const std::int64_t c = addCustomer("Kid", "9000000003");
    // Payable below one rupee: no point, no visit counted.
    const json b = bill({{"lines", json::array({line(p, 1, 0.5, 0, 0, 1)})},
                         {"cashReceived", 1},
                         {"customerId", c},
                         {"customerName", "Kid"}});
    // The sale counted no visit, so taking one off without a floor would leave −1 after the void.
    ASSERT_EQ(customer(c)["visit_count"], 0);
    ASSERT_TRUE(voidBill(b["id"])["ok"].get<bool>());
    EXPECT_EQ(customer(c)["visit_count"], 0);
    EXPECT_EQ(customer(c)["total_spent"], 0.0);
    EXPECT_EQ(count("reward_transactions"), 0);
}

TEST_F(Void, WalkInVoidTouchesNoCustomerAndCouponFoundByCode) {
    const std::int64_t p = addProduct("Cup", 10);
    // A bystander with totals above zero: a void that wrongly reached a customer would change this
    // row.
    addCustomer("Other", "9000000004", {{"visit_count", 3}, {"total_spent", 900}});
    const std::int64_t twice = addCoupon("TWICE", 2);
    const json b = bill({{"lines", json::array({line(p, 3)})},
                         {"paymentMode", "UPI"},
                         {"couponCode", "TWICE"},
                         {"couponDiscount", 10}});
    // The void finds the coupon by its code, whatever coupon_id says.
    db().execute("UPDATE bills SET coupon_id = NULL");
    const json customers = db().query("SELECT * FROM customers");
    ASSERT_TRUE(voidBill(b["id"])["ok"].get<bool>());
    EXPECT_EQ(db().query("SELECT * FROM customers"), customers);
    EXPECT_EQ(coupon(twice), json({{"used_count", 0}, {"is_active", 1}}));
    EXPECT_EQ(stock(p), 10);
}

TEST_F(Void, AFailingStatementRollsTheWholeVoidBack) {
    const std::int64_t p = addProduct("Lamp", 5);
    const std::int64_t c = addCustomer("Dev", "9000000005");
    const json b = bill({{"lines", json::array({line(p, 2)})},
                         {"cashReceived", 500},
                         {"customerId", c},
                         {"customerName", "Dev"}});
    // Created only after the sale, so that it can hit nothing but the void. RAISE(ABORT) undoes
    // just the failing statement in SQLite and leaves the transaction open, so changes made
    // earlier in the void go away only if the void rolls back itself.
    db().execute(
        "CREATE TRIGGER points_locked BEFORE INSERT ON reward_transactions BEGIN SELECT "
        "RAISE(ABORT, 'ledger is locked'); END");
    const json before = snapshot();
    EXPECT_EQ(voidBill(b["id"])["error"], "ledger is locked");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(call("getBillById", json::array({b["id"]}))["result"]["status"], "COMPLETED");
}

TEST_F(Void, ItemsInStorageOrder) {
    const std::int64_t a = addProduct("A", 10);
    const std::int64_t z = addProduct("Z", 10);
    // Z is sold first although A was added first and sorts first by name, so neither product id
    // nor name order would pass.
    const json b = bill({{"lines", json::array({line(z, 1), line(a, 2)})}, {"cashReceived", 500}});
    const json items = call("getBillItems", json::array({b["id"]}))["result"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["product_id"], z);
    EXPECT_EQ(items[1]["product_id"], a);
}

}  // namespace
