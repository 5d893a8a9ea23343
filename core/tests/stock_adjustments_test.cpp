// Stock adjustments: refused below zero with the stored stock's own figures, whole numbers only,
// the stock and its record written together or not at all; and the stock that has not sold in
// the last 30 local days.
#include <string>
#include <vector>

#include "stock_room_fixture.h"

namespace {

using sv::json;

// Checks the two sides of the stock room: changing stock by hand through adjustStock, and listing
// what has not sold lately through getUnsoldInStockProducts. Adjustment tests build the argument
// with one helper, call the operation, and compare the product's stock and the adjustment records
// with what they were. The unsold tests write sales straight into the bill tables at chosen UTC
// times and then move the clock, because the answer depends on both.
class StockAdjustments : public svtest::StockRoomDb {
  protected:
    // Takes json for all three values so that tests can also pass nulls, strings and arrays that
    // the service must refuse.
    json adjustment(json productId, json change, json reason = "Stock In") {
        return json::array({{{"product_id", productId},
                             {"quantity_change", change},
                             {"reason", std::move(reason)}}});
    }
};

TEST_F(StockAdjustments, ChangesStockWithOneRecordOrRefusesWithTheStoredFigures) {
    // Fractions are cut toward zero before the checks: 2.7 adds 2, and −3.9 takes 3, which a stock
    // of 3 can just cover, where rounding to −4 would be refused. 0.4 becomes 0 and is refused as
    // zero. The text "5" is not converted.
    const struct {
        double stock;
        json change;
        const char* error;  // nullptr: accepted
        double stockAfter;
        int recorded;  // the record's quantity_change
    } cases[] = {
        {3, -3, nullptr, 0, -3},
        {3, -4, "Insufficient stock. Current: 3, Requested reduction: 4.", 3, 0},
        {0, -1, "Insufficient stock. Current: 0, Requested reduction: 1.", 0, 0},
        {3, 2.7, nullptr, 5, 2},
        {3, -2.7, nullptr, 1, -2},
        {3, -3.9, nullptr, 0, -3},
        {10, 25, nullptr, 35, 25},
        {3, 0.4, "Quantity change cannot be zero", 3, 0},
        {3, 0, "Quantity change cannot be zero", 3, 0},
        {3, "5", "Quantity change must be a number", 3, 0},
        {3, nullptr, "Quantity change must be a number", 3, 0},
    };
    // Gives each case its own product name and its own minute on the clock, so a stamp left by an
    // earlier case cannot pass for this one's.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stock) + " " + c.change.dump());
        const std::int64_t id = addProduct("Item " + std::to_string(++n), c.stock);
        const json before = stockRoomRows();
        setNow(kNow + n * 60);
        const json answer = call("adjustStock", adjustment(id, c.change, "Damage"));
        EXPECT_EQ(stock(id), c.stockAfter);
        if (c.error) {
            // The fallback text makes a wrongly accepted change readable in the failure message.
            EXPECT_EQ(answer.value("error", "(accepted)"), c.error);
            EXPECT_EQ(stockRoomRows(), before);
            continue;
        }
        ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
        const json record = db().queryOne(
            "SELECT product_id, quantity_change, reason, created_at FROM stock_adjustments "
            "ORDER BY id DESC LIMIT 1");
        const std::string stamp = sv::utcStamp(kNow + n * 60);
        // The outer parentheses are needed: the preprocessor does not group by braces and would
        // split the macro's arguments at the commas inside.
        EXPECT_EQ(record, (json{{"product_id", id},
                                {"quantity_change", c.recorded},
                                {"reason", "Damage"},
                                {"created_at", stamp}}));
        EXPECT_EQ(product(id)["updated_at"], stamp);
    }
    // Five of the eleven cases are accepted, and each leaves exactly one record.
    EXPECT_EQ(count("stock_adjustments"), 5);
}

TEST_F(StockAdjustments, AMissingProductTakesAnIncreaseButNoDecrease) {
    const std::int64_t other = addProduct("Other", 4);
    // An increase has no stock to check, so it is recorded even though no product has this id; a
    // decrease needs the stored stock and is refused below.
    ok("adjustStock", adjustment(999, 6, "Return"));
    EXPECT_EQ(stock(other), 4);
    EXPECT_EQ(db().query("SELECT product_id, quantity_change, reason FROM stock_adjustments"),
              json::parse(R"([{"product_id":999,"quantity_change":6,"reason":"Return"}])"));

    const json before = stockRoomRows();
    EXPECT_EQ(refusal("adjustStock", adjustment(999, -1)), "Product with id 999 not found.");
    EXPECT_EQ(stockRoomRows(), before);
}

TEST_F(StockAdjustments, TheDecreaseIsCheckedAgainstTheStoredStock) {
    // The screen's list said 10; a sale since left 2.
    const std::int64_t id = addProduct("Rice", 10);
    db().execute("UPDATE products SET stock_quantity = 2 WHERE id = ?", json::array({id}));
    // Against the old figure of 10 the reduction would pass, and the stock would end at 2 − 5 =
    // −3.
    EXPECT_EQ(refusal("adjustStock", adjustment(id, -5)),
              "Insufficient stock. Current: 2, Requested reduction: 5.");
    EXPECT_EQ(stock(id), 2);
}

TEST_F(StockAdjustments, AFailedRecordLeavesTheStockAsItWas) {
    const std::int64_t id = addProduct("Rice", 10);
    // Sets up a trigger, dropped by name further down, that fails the insert of the adjustment
    // record, so a stock change must not survive on its own.
    refuse("adjustments_locked", "INSERT ON stock_adjustments", "1");
    const json before = stockRoomRows();
    EXPECT_EQ(refusal("adjustStock", adjustment(id, -4)), "disk refused the write");
    EXPECT_EQ(stockRoomRows(), before);
    // The failed transaction is over: the next adjustment runs once the write is allowed.
    db().execute("DROP TRIGGER adjustments_locked");
    ok("adjustStock", adjustment(id, -4));
    // 10 − 4 = 6; had the failed attempt left its change behind, this would be 2.
    EXPECT_EQ(stock(id), 6);
}

TEST_F(StockAdjustments, RefusesARecordWithoutAProductOrWithAReasonThatIsNotText) {
    const std::int64_t id = addProduct("Rice", 10);
    EXPECT_EQ(refusal("adjustStock", json::array({5})), "The stock adjustment must be a record");
    EXPECT_EQ(refusal("adjustStock", adjustment(nullptr, 5)),
              "The stock adjustment needs a product id");
    EXPECT_EQ(refusal("adjustStock", adjustment(id, 5, json::array())),
              "The reason for the adjustment must be text");
    // 1e300 is a valid number but far beyond a 64-bit integer (about 9.2e18), so it has to be
    // refused before it is turned into a whole number.
    EXPECT_EQ(refusal("adjustStock", adjustment(id, 1e300)), "Quantity change is too large");
    EXPECT_EQ(stock(id), 10);
    EXPECT_EQ(count("stock_adjustments"), 0);
}

class UnsoldStock : public svtest::StockRoomDb {
  protected:
    // Inserts the bill first because the item row needs its id.
    void sell(std::int64_t productId, const std::string& createdAtUtc,
              const std::string& status = "COMPLETED") {
        const std::int64_t bill = addBill(nullptr, 100, createdAtUtc, status);
        db().execute(
            "INSERT INTO bill_items (bill_id, product_id, product_name, quantity, total) "
            "VALUES (?, ?, 'x', 1, 100)",
            json::array({bill, productId}));
    }
    // Keeps the order of the answer, so the comparisons also check that the list is sorted by
    // name.
    std::vector<std::string> unsold() {
        std::vector<std::string> names;
        for (const auto& row : ok("getUnsoldInStockProducts", json::array()))
            names.push_back(row["name"]);
        return names;
    }
};

TEST_F(UnsoldStock, ThirtyDaysAreCountedInLocalDays) {
    // The window opens at local midnight 30 days before today. On 10 June that is 11 May; on 11
    // June it is 12 May, or 18:30 UTC on 11 May, so the rice and sugar sales of 11 May drop out
    // and both products join the list.
    const struct {
        std::int64_t now;
        std::vector<std::string> want;
    } cases[] = {
        // 2024-06-10 11:43 in Kolkata: the window opens at 2024-05-11 00:00 local, 18:30 UTC
        // the day before.
        {kNow, {"Lentils", "Salt"}},
        // 2024-06-11 01:30 in Kolkata, still the 10th in UTC: the window opens a day later.
        {kNow + 13 * 3600 + 46 * 60 + 40, {"Lentils", "Rice", "Salt", "Sugar"}},
    };
    const std::int64_t rice = addProduct("Rice", 5);
    const std::int64_t salt = addProduct("Salt", 5);
    const std::int64_t sugar = addProduct("Sugar", 1);
    addProduct("Lentils", 7);  // never sold
    addProduct("Empty", 0);    // not in stock
    addProduct("Owed", -2);    // not in stock
    const std::int64_t tea = addProduct("Tea", 3);
    const std::int64_t oil = addProduct("Oil", 3);
    sell(rice, "2024-05-10 18:30:00");         // 2024-05-11 00:00 local
    // One second before the window opens, while the rice sale falls exactly on its start and still
    // counts as inside.
    sell(salt, "2024-05-10 18:29:59");         // 2024-05-10 23:59:59 local
    sell(sugar, "2024-05-11 12:00:00");        // 17:30 local: inside while today is the 10th
    sell(tea, "2024-06-09 10:00:00", "VOID");  // a voided sale still counts
    sell(oil, "2024-06-10 05:00:00");
    // The rows stay the same for both cases; only the clock differs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        setNow(c.now);
        EXPECT_EQ(unsold(), c.want);
    }
}

}  // namespace
