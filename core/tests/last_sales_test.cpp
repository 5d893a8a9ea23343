// The kept last sale of each product stays equal to the latest stamp of its bills, whatever
// writes the bills and lines, and an image of an earlier release gets it filled at open.
#include <string>

#include "bill_history_fixture.h"

namespace {

using sv::json;

// Checks that the stored table of each product's latest sale agrees with a fresh computation over
// the same rows. After a write, a test compares kept(), which reads the stored table, with
// fromLines(), which joins lines to bills and takes the highest stamp per product. The first test
// sends one growing set of rows through updates, deletes, a bill that arrives after its line, a
// real sale and a wipe. The second strips table and triggers from an image and opens it again.
class LastSales : public svtest::BillHistoryDb {
  protected:
    json kept() {
        return db().query("SELECT product_id, sold_at FROM product_last_sale ORDER BY product_id");
    }
    // Worked out from the lines, independently of the triggers.
    json fromLines() {
        return db().query(
            "SELECT i.product_id, MAX(b.created_at) AS sold_at FROM bill_items i JOIN bills b ON "
            "b.id = i.bill_id GROUP BY i.product_id HAVING MAX(b.created_at) IS NOT NULL ORDER BY "
            "i.product_id");
    }
    // The bill id is not checked here, so a line can be stored before its bill exists; fromLines()
    // then leaves that line out, because its join finds no bill.
    void orphanLine(std::int64_t bill, std::int64_t product) {
        db().execute(
            "INSERT INTO bill_items (bill_id, product_id, product_name, quantity, total) VALUES "
            "(?, ?, 'x', 1, 10)",
            json::array({bill, product}));
    }
};

TEST_F(LastSales, EveryWriteKeepsTheLatestStampOfEachProduct) {
    // The ids must come out as 1, 2 and 3, since the SQL and JSON literals below use these
    // numbers.
    const std::int64_t tea = addProduct("Tea", 5), soap = addProduct("Soap", 5),
                       rice = addProduct("Rice", 5);
    struct Case {
        const char* what;
        std::string sql;
    };
    // The later stamp goes to the lower id, so taking the highest id as the latest sale would give
    // a wrong answer at once.
    const std::int64_t newest = putBill("2024-06-01 10:00:00", {{tea, 1, 100, 0, 0}});
    const std::int64_t older =
        putBill("2024-05-01 10:00:00", {{tea, 1, 100, 0, 0}, {soap, 1, 100, 0, 0}});
    ASSERT_EQ(kept(), json::parse(R"([{"product_id":1,"sold_at":"2024-06-01 10:00:00"},
        {"product_id":2,"sold_at":"2024-05-01 10:00:00"}])"));

    const std::string n = std::to_string(newest), o = std::to_string(older);
    // The statements build on each other, so their order matters. Tea goes from 06-01 to 06-05,
    // back to 06-01 when the other bill moves to April, then to 04-01 once the newest bill has no
    // lines. Removing the remaining bill, or giving it a null stamp, leaves no rows at all.
    const Case cases[] = {
        {"a later bill written with a lower id",
         "UPDATE bills SET created_at = "
         "'2024-06-05 09:00:00' WHERE id = " +
             o},
        {"the latest bill moved back in time",
         "UPDATE bills SET created_at = '2024-04-01 10:00:00' WHERE id = " + o},
        {"the latest line removed", "DELETE FROM bill_items WHERE bill_id = " + n},
        {"a line moved to another product",
         "UPDATE bill_items SET product_id = 3 WHERE bill_id = " + o + " AND product_id = 2"},
        {"a stamp in ISO form",
         "UPDATE bills SET created_at = '2024-04-01T11:00:00Z' WHERE id = " + o},
        {"a bill removed with its lines left", "DELETE FROM bills WHERE id = " + o},
        {"a bill without a stamp",
         "INSERT INTO bills (id, bill_number, created_at) VALUES (" + o + ", 'BILL-R', NULL)"},
        {"its stamp set", "UPDATE bills SET created_at = '2024-06-09 08:00:00' WHERE id = " + o},
        {"a voided bill still counts", "UPDATE bills SET status = 'VOID' WHERE id = " + o},
    };
    for (const Case& c : cases) {
        db().execute(c.sql);
        EXPECT_EQ(kept(), fromLines()) << c.what;
    }
    EXPECT_EQ(kept(), json::parse(R"([{"product_id":1,"sold_at":"2024-06-09 08:00:00"},
        {"product_id":3,"sold_at":"2024-06-09 08:00:00"}])"));

    // Lines written before their bill, and a sale through the till.
    orphanLine(99, rice);
    EXPECT_EQ(kept(), fromLines());
    putBill("2024-06-09 12:00:00", {});  // takes an id below 99; the bill of the line comes next
    db().execute(
        "INSERT INTO bills (id, bill_number, created_at) VALUES (99, 'BILL-99', "
        "'2024-06-10 01:00:00')");
    EXPECT_EQ(kept(), fromLines());
    const json sold = bill({{"lines", json::array({line(soap, 1)})}});
    EXPECT_EQ(kept(), fromLines());
    // Rows are sorted by product id and all three products have a sale by now, so index 1 is soap.
    EXPECT_EQ(kept()[1], json({{"product_id", soap}, {"sold_at", sold["created_at"]}}));

    ok("wipeBusinessData", json::array());
    EXPECT_EQ(kept(), json::array());
}

TEST_F(LastSales, AnImageWithoutThemGetsThemAtOpen) {
    const std::int64_t tea = addProduct("Tea", 5);
    putBill("2024-06-01 10:00:00", {{tea, 1, 100, 0, 0}});
    putBill("2024-05-01 10:00:00", {{tea, 1, 100, 0, 0}});
    db().execScript("DROP TABLE product_last_sale;");
    for (const json& t : db().query("SELECT name FROM sqlite_master WHERE type = 'trigger' AND "
                                    "name LIKE 'last_sale_%'"))
        db().execScript("DROP TRIGGER " + t["name"].get<std::string>() + ";");
    svtest::Core older;
    sv::createDatabase(older, false);
    sv::openStoredDatabase(older, db().exportImage());
    // The later stamp belongs to the bill written first, so the fill at open must take the maximum
    // stamp and not the last bill.
    EXPECT_EQ(older.db().query("SELECT product_id, sold_at FROM product_last_sale"),
              json::parse(R"([{"product_id":1,"sold_at":"2024-06-01 10:00:00"}])"));
    EXPECT_EQ(older.db().queryOne("SELECT COUNT(*) AS n FROM sqlite_master WHERE type = "
                                  "'trigger' AND name LIKE 'last_sale_%'")["n"],
              6);
}

}  // namespace
