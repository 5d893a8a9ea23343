// Purchase orders and goods receipts: an order and its lines written together, partial and
// excess receipts, the cost price taken from every received line, and a receipt that is refused
// or fails part-way leaving nothing received.
#include <string>
#include <vector>

#include "stock_room_fixture.h"

namespace {

using sv::json;

// Drives the order and receipt operations against a database and checks the stored rows as well as
// the answers. SetUp stores one supplier and three products; the tests place orders, read the
// lines back for their ids and build receipt lines from them. Refusals are checked by comparing
// the stock room rows before and after. Triggers that make a chosen write fail show that an order,
// and likewise a receipt, is stored whole or not at all.
class PurchaseOrders : public svtest::StockRoomDb {
  protected:
    void SetUp() override {
        StockRoomDb::SetUp();
        supplier = addSupplierRow("Acme Traders", "9845011111");
        // The second argument is the opening stock: 2, 0 and 1. Ids follow the order of adding, so
        // rice, salt and tea are products 1, 2 and 3 in the literal rows expected below.
        rice = addProduct("Rice", 2, 120, 100, 5, 40);
        salt = addProduct("Salt", 0, 30, 25, 0, 10);
        tea = addProduct("Tea", 1, 300, 250, 5, 150);
    }

    // Quantity and price are raw JSON, so that a test can also send 2.5, -1 or "40".
    static json orderLine(std::int64_t productId, json quantity, json price) {
        return {{"product_id", productId}, {"quantity", quantity}, {"purchase_price", price}};
    }
    // Creates the order and gives its id.
    std::int64_t order(const std::vector<json>& lines) {
        ok("createPurchaseOrder",
           json::array({{{"supplier_id", supplier}, {"items", json(lines)}}}));
        // The newest order has the largest id, so this is right only straight after the create
        // call.
        return db().queryOne("SELECT MAX(id) AS id FROM purchase_orders")["id"];
    }
    json items(std::int64_t orderId) { return ok("getPurchaseOrderItems", json::array({orderId})); }
    // The receipt line the goods receipt sends for one order line.
    static json receiptLine(const json& item, json received, json price = nullptr) {
        // Without a price the key is left out altogether, and the receipt then takes the price on
        // the order line.
        json line = {
            {"id", item["id"]}, {"received", received}, {"product_id", item["product_id"]}};
        if (!price.is_null()) line["purchase_price"] = price;
        return line;
    }
    // Gives the error text of a refused receipt, or "(accepted)".
    std::string receive(std::int64_t orderId, const std::vector<json>& lines) {
        return refusal("receivePurchaseOrder", json::array({orderId, json(lines)}));
    }
    std::string status(std::int64_t orderId) {
        return db().queryOne("SELECT status FROM purchase_orders WHERE id = ?",
                             json::array({orderId}))["status"];
    }
    double cost(std::int64_t productId) { return product(productId)["purchase_price"]; }

    std::int64_t supplier = 0, rice = 0, salt = 0, tea = 0;
};

TEST_F(PurchaseOrders, AnOrderAndItsLinesAreStoredTogether) {
    addSupplierRow("Other", "9845022222");
    const std::int64_t first = order({orderLine(rice, 10, 42.5), orderLine(salt, 3, 9.99)});
    setNow(kNow + 3600);
    const std::int64_t second =
        order({orderLine(tea, 2, 150), orderLine(rice, 1, 40), orderLine(salt, 4, 10.25)});

    const json o =
        db().queryOne("SELECT * FROM purchase_orders WHERE id = ?", json::array({second}));
    EXPECT_EQ(o["supplier_id"], supplier);
    EXPECT_EQ(o["status"], "DRAFT");
    // 300 + 40 + 41 = 381: the total is worked out from the lines, as the request carries none.
    EXPECT_DOUBLE_EQ(o["total_amount"].get<double>(), 2 * 150 + 1 * 40 + 4 * 10.25);
    EXPECT_EQ(o["created_at"], sv::utcStamp(kNow + 3600));

    const json lines = db().query(
        "SELECT po_id, product_id, quantity, purchase_price, received_quantity FROM po_items "
        "ORDER BY id");
    EXPECT_EQ(lines, json::parse(R"([
        {"po_id":1,"product_id":1,"quantity":10,"purchase_price":42.5,"received_quantity":0},
        {"po_id":1,"product_id":2,"quantity":3,"purchase_price":9.99,"received_quantity":0},
        {"po_id":2,"product_id":3,"quantity":2,"purchase_price":150.0,"received_quantity":0},
        {"po_id":2,"product_id":1,"quantity":1,"purchase_price":40.0,"received_quantity":0},
        {"po_id":2,"product_id":2,"quantity":4,"purchase_price":10.25,"received_quantity":0}])"));
    EXPECT_EQ(first, 1);

    // Newest first, each with its supplier's name, kept after the supplier is removed.
    ok("deactivateSupplier", json::array({supplier}));
    const json orders = ok("getPurchaseOrders", json::array());
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0]["id"], second);
    EXPECT_EQ(orders[1]["id"], first);
    EXPECT_EQ(orders[1]["supplier_name"], "Acme Traders");

    const json named = items(second);
    ASSERT_EQ(named.size(), 3u);
    EXPECT_EQ(named[0]["product_name"], "Tea");
    EXPECT_EQ(named[1]["product_name"], "Rice");
}

TEST_F(PurchaseOrders, ARefusedOrFailedOrderWritesNothing) {
    // One order stands beforehand, so the comparison also shows that existing rows are left alone.
    order({orderLine(rice, 1, 40)});
    // Where a good line comes before the bad one, the good line must not be stored either.
    const struct {
        json record;
        const char* error;
    } cases[] = {
        {{{"items", json::array({orderLine(rice, 1, 40)})}}, "Please select a supplier"},
        {{{"supplier_id", 1}, {"items", json::array()}}, "Please add at least one item"},
        {{{"supplier_id", 1},
          {"items", json::array({orderLine(rice, 2, 40), orderLine(salt, 0, 9)})}},
         "Quantity must be a whole number of at least 1"},
        {{{"supplier_id", 1}, {"items", json::array({orderLine(rice, 2.5, 40)})}},
         "Quantity must be a whole number of at least 1"},
        {{{"supplier_id", 1}, {"items", json::array({orderLine(rice, 2, -1)})}},
         "Unit price cannot be negative"},
        {{{"supplier_id", 1}, {"items", json::array({orderLine(rice, 2, "40")})}},
         "Unit price must be a number"},
    };
    const json before = stockRoomRows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.dump());
        EXPECT_EQ(refusal("createPurchaseOrder", json::array({c.record})), c.error);
        EXPECT_EQ(stockRoomRows(), before);
    }

    // The third line cannot be stored: neither the order nor its first lines stay.
    refuse("tea_lines_locked", "INSERT ON po_items", "NEW.product_id = " + std::to_string(tea));
    EXPECT_EQ(
        refusal("createPurchaseOrder",
                json::array({{{"supplier_id", supplier},
                              {"items", json::array({orderLine(rice, 5, 40), orderLine(salt, 5, 9),
                                                     orderLine(tea, 5, 150)})}}})),
        "disk refused the write");
    EXPECT_EQ(stockRoomRows(), before);
}

TEST_F(PurchaseOrders, ReceiptsRaiseStockAndCompleteTheOrderOnceEveryLineHasArrived) {
    // Each statusAfter entry belongs to the receipt at the same position. RECEIVED needs a
    // received sum of at least the 10 ordered, so 12 completes the order too.
    const struct {
        const char* name;
        std::vector<int> receipts;  // of 10 ordered, in turn
        std::vector<const char*> statusAfter;
    } cases[] = {
        {"4 then 6", {4, 6}, {"DRAFT", "RECEIVED"}},
        {"all 10 at once", {10}, {"RECEIVED"}},
        {"12 of 10", {12}, {"RECEIVED"}},
        {"0 then 3 then 7", {0, 3, 7}, {"DRAFT", "DRAFT", "RECEIVED"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the rice stock grows from case to case and is measured
        // afresh.
        const double stockBefore = stock(rice);
        const std::int64_t id = order({orderLine(rice, 10, 42)});
        int received = 0;
        for (std::size_t i = 0; i < c.receipts.size(); ++i) {
            // The next goods receipt offers what is still missing.
            const json line = items(id)[0];
            // For receipts of 0, 3 and 7 the missing quantity is 10, 10 and then 7.
            EXPECT_EQ(line["quantity"].get<int>() - line["received_quantity"].get<int>(),
                      10 - received);
            EXPECT_EQ(receive(id, {receiptLine(line, c.receipts[i])}), "(accepted)");
            received += c.receipts[i];
            // Receipts add up and are not cut at the ordered quantity: 12 of 10 stores 12 and
            // raises the stock by 12.
            EXPECT_EQ(items(id)[0]["received_quantity"], received);
            EXPECT_EQ(stock(rice), stockBefore + received);
            EXPECT_EQ(status(id), c.statusAfter[i]);
        }
        // The order's own figures are not touched by a receipt.
        EXPECT_EQ(items(id)[0]["purchase_price"], 42.0);
        EXPECT_EQ(db().queryOne("SELECT total_amount FROM purchase_orders WHERE id = ?",
                                json::array({id}))["total_amount"],
                  420.0);
    }
}

TEST_F(PurchaseOrders, EveryReceivedLineSetsTheCostPriceEvenWithNothingReceived) {
    const std::int64_t id =
        order({orderLine(rice, 10, 42), orderLine(salt, 5, 9), orderLine(tea, 2, 150)});
    const json lines = items(id);
    setNow(kNow + 600);
    // Rice: a new price on nothing received yet; salt: the order's price; tea: a new price.
    EXPECT_EQ(receive(id, {receiptLine(lines[0], 0, 44.5), receiptLine(lines[1], 5),
                           receiptLine(lines[2], 2, 155)}),
              "(accepted)");
    // 44.5 is set although no rice came, and the stock stays at 2. Salt takes the 9 of its order
    // line, as its receipt line had no price.
    EXPECT_EQ(cost(rice), 44.5);
    EXPECT_EQ(stock(rice), 2);
    EXPECT_EQ(cost(salt), 9);
    EXPECT_EQ(stock(salt), 5);
    EXPECT_EQ(cost(tea), 155);
    EXPECT_EQ(stock(tea), 3);
    EXPECT_EQ(product(rice)["updated_at"], sv::utcStamp(kNow + 600));
    EXPECT_EQ(status(id), "DRAFT");  // the rice is still to come
}

TEST_F(PurchaseOrders, ARefusedReceiptLineReceivesNothing) {
    const std::int64_t id = order({orderLine(rice, 10, 42), orderLine(salt, 5, 9)});
    const std::int64_t other = order({orderLine(tea, 1, 150)});
    // The rice and salt lines have ids 1 and 2 and the tea line of the other order has id 3, as
    // the messages below show. The order number in a message is 1000 plus the id.
    const json lines = items(id);
    const json otherLine = items(other)[0];
    // Good lines ahead of the offending one, such as the 5 rice before the -2 salt, must not be
    // received either.
    const struct {
        std::vector<json> receipt;
        const char* error;
    } cases[] = {
        {{receiptLine(lines[0], 5), receiptLine(lines[1], -2)},
         "Received quantity cannot be negative (Salt: -2)"},
        {{receiptLine(lines[0], 2.5)}, "Received quantity must be a whole number (Rice: 2.5)"},
        {{receiptLine(lines[0], "4")}, "Received quantity must be a number (Rice)"},
        {{receiptLine(lines[0], 4, -1)}, "Unit price cannot be negative (Rice)"},
        {{receiptLine(lines[0], 4), receiptLine(otherLine, 1)}, "Line 3 is not on order #PO-1001"},
        {{{{"id", lines[0]["id"]}, {"received", 4}, {"product_id", salt}}},
         "Line 1 is for another product (Rice)"},
    };
    const json before = stockRoomRows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(receive(id, c.receipt), c.error);
        EXPECT_EQ(stockRoomRows(), before);
    }
    // An unknown order is refused even with no lines to receive.
    EXPECT_EQ(receive(99, {}), "Purchase order #PO-1099 not found");
}

TEST_F(PurchaseOrders, AReceiptThatFailsPartWayLeavesNothingHalfWritten) {
    const std::int64_t id = order({orderLine(rice, 10, 42), orderLine(salt, 5, 9)});
    const json lines = items(id);
    // This receipt completes the order. Whichever of its writes fails, the rice line before it
    // does not stay received, and the order does not stay "DRAFT" with every line in stock.
    const struct {
        const char* event;
        std::string when;
    } failures[] = {
        {"UPDATE OF stock_quantity ON products", "NEW.id = " + std::to_string(salt)},
        {"UPDATE OF status ON purchase_orders", "NEW.status = 'RECEIVED'"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.event);
        // The trigger is dropped at the end of each round, because a second one named locked could
        // not be created beside it.
        refuse("locked", f.event, f.when);
        const json before = stockRoomRows();
        EXPECT_EQ(receive(id, {receiptLine(lines[0], 10, 45), receiptLine(lines[1], 5)}),
                  "disk refused the write");
        EXPECT_EQ(stockRoomRows(), before);
        db().execute("DROP TRIGGER locked");
    }
    // The same receipt now goes through in full, from the opening stocks: rice 2 + 10 = 12, salt 0
    // + 5 = 5.
    EXPECT_EQ(receive(id, {receiptLine(lines[0], 10, 45), receiptLine(lines[1], 5)}), "(accepted)");
    EXPECT_EQ(status(id), "RECEIVED");
    EXPECT_EQ(stock(rice), 12);
    EXPECT_EQ(stock(salt), 5);
    EXPECT_EQ(cost(rice), 45);
}

TEST_F(PurchaseOrders, TheStatusIsDraftOrReceivedOnly) {
    const std::int64_t id = order({orderLine(rice, 1, 40)});
    EXPECT_EQ(refusal("setPurchaseOrderStatus", json::array({id, "CANCELLED"})),
              "Status must be DRAFT or RECEIVED");
    // The status can be set directly, with nothing received.
    ok("setPurchaseOrderStatus", json::array({id, "RECEIVED"}));
    EXPECT_EQ(status(id), "RECEIVED");
}

}  // namespace
