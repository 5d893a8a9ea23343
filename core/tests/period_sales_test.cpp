// The period reads (daily sales, cost of goods, GST split, product figures, profit and loss)
// share one walk over the period's bills and lines, kept until the next change. These check the
// walk against the engine's own grouping over an awkward fixture, and that no change is missed.
#include <cmath>
#include <string>

#include "bill_history_fixture.h"

namespace {

using sv::json;

// Compares two separate ways of getting the same period figures: the public operations on one
// side, plain SQL over the same tables on the other. Both are brought into one JSON shape, so a
// single recursive comparison covers a whole period and names the path of a difference. The first
// test feeds them bills at day limits, with missing values and with a deleted product. The second
// repeats the reads between changes to the database, where a stale result would show as an old
// number.
class PeriodSales : public svtest::BillHistoryDb {
  protected:
    // The figures as single queries over the same bills, written apart from the walk.
    json reference(const std::string& from, const std::string& to) {
        const json period = json::array({from, to});
        // Both end days belong to the period: each bound is a local day turned to UTC, and the end
        // is the first moment of the day after ?2. COALESCE keeps a bill whose status is NULL,
        // since NULL != 'VOID' gives NULL and would drop it.
        const std::string bills =
            " FROM bills b WHERE b.created_at >= datetime(?1, 'utc') AND b.created_at < "
            "datetime(?2, '+1 day', 'utc') AND COALESCE(b.status, '') != 'VOID'";
        // Cuts the leading FROM off bills and reuses its WHERE clause, so both strings pick the
        // same bills. The LEFT JOIN keeps lines whose product row is gone.
        const std::string lines =
            " FROM bill_items i JOIN bills b ON b.id = i.bill_id LEFT JOIN "
            "products p ON p.id = i.product_id" +
            bills.substr(std::string(" FROM bills b").size());
        // In totals, a NULL gst_amount makes net minus GST NULL, so SUM leaves that bill out of
        // taxable, while revenue counts its full net. The products query starts from the products
        // table: an unsold product appears with 0, a deleted one not at all.
        return {
            {"daily", db().query("SELECT date(b.created_at, 'localtime') AS date, "
                                 "COALESCE(SUM(b.net_amount), 0) AS sales, COUNT(*) AS count" +
                                     bills + " GROUP BY 1 ORDER BY 1",
                                 period)},
            {"totals", db().queryOne("SELECT COALESCE(SUM(b.net_amount - b.gst_amount), 0) AS "
                                     "taxable, COALESCE(SUM(b.gst_amount), 0) AS gst, "
                                     "COALESCE(SUM(b.net_amount), 0) AS net, COALESCE(SUM("
                                     "b.net_amount - COALESCE(b.gst_amount, 0)), 0) AS revenue, "
                                     "COUNT(*) AS bills" +
                                         bills,
                                     period)},
            {"rates", db().query("SELECT i.gst_rate, SUM(i.total) AS taxable, SUM(i.gst_amount) "
                                 "AS gst" +
                                     lines + " GROUP BY i.gst_rate ORDER BY i.gst_rate",
                                 period)},
            {"cogs", db().queryOne("SELECT COALESCE(SUM(i.quantity * COALESCE(p.purchase_price, "
                                   "0)), 0) AS v" +
                                       lines,
                                   period)["v"]},
            {"products", db().query("SELECT p.id, COALESCE(SUM(i.quantity), 0) AS units, "
                                    "COALESCE(SUM(i.total), 0) AS revenue FROM products p LEFT "
                                    "JOIN (SELECT i.* " +
                                        lines +
                                        ") i ON i.product_id = p.id GROUP BY p.id ORDER BY "
                                        "units DESC, p.id",
                                    period)},
        };
    }

    // Gives the shape of reference(). Revenue and the bill count come from the profit and loss,
    // the other totals from the GST summary.
    json walked(const std::string& from, const std::string& to) {
        const json period = json::array({from, to});
        const json gst = ok("getGSTSummaryForPeriod", period);
        const json pnl = ok("getPnL", period);
        json products = json::array();
        for (const json& r : records(ok("getProductProfitability", period)))
            products.push_back(
                {{"id", r["id"]}, {"units", r["units_sold"]}, {"revenue", r["revenue"]}});
        return {{"daily", ok("getDailySalesForPeriod", period)},
                {"totals",
                 {{"taxable", gst["taxable"]},
                  {"gst", gst["gst"]},
                  {"net", gst["net"]},
                  {"revenue", pnl["revenue"]},
                  {"bills", pnl["bills"]}}},
                {"rates", gst["breakdown"]},
                {"cogs", ok("getCOGSForPeriod", period)},
                {"products", products}};
    }

    // Equal, numbers to a millionth of a rupee (the two sum in different orders).
    static void expectSame(const json& a, const json& b, const std::string& path = "") {
        // Comes before the type check because JSON tells integers from floats: 5 on one side and
        // 5.0 on the other are equal here.
        if (a.is_number() && b.is_number()) {
            EXPECT_NEAR(a.get<double>(), b.get<double>(), 1e-6) << path;
            return;
        }
        ASSERT_EQ(a.type(), b.type()) << path << ": " << a.dump() << " / " << b.dump();
        if (a.is_array()) {
            ASSERT_EQ(a.size(), b.size()) << path << ": " << a.dump() << " / " << b.dump();
            for (std::size_t i = 0; i < a.size(); ++i)
                expectSame(a[i], b[i], path + "[" + std::to_string(i) + "]");
        } else if (a.is_object()) {
            for (auto it = a.begin(); it != a.end(); ++it) {
                // A const JSON object must not be indexed with an absent key, so presence is
                // checked first.
                ASSERT_TRUE(b.contains(it.key())) << path << "." << it.key();
                expectSame(it.value(), b[it.key()], path + "." + it.key());
            }
        } else {
            EXPECT_EQ(a, b) << path;
        }
    }
};

TEST_F(PeriodSales, OneWalkGivesWhatTheEngineGroupingGives) {
    const std::int64_t rice = addGstProduct("Rice", "1006", "KG", 40.1);
    const std::int64_t dal = addGstProduct("Dal", "0713", "KG", 60);
    const std::int64_t gone = addGstProduct("Gone", "0902", "PC", 5);
    const std::int64_t midnight = kJune10Utc - kIstOffset;  // 2024-06-10 00:00 in Kolkata
    // The first bill falls one second before June 8, so a period starting that day must leave it
    // out. The last, i = 39, falls 3,783 minutes after the start, at 15:02:59 on June 10.
    for (int i = 0; i < 40; ++i) {
        // Every 97 minutes from two days before, across three local midnights.
        const std::int64_t at = midnight - 2 * 86400 + i * 97 * 60 + (i % 3 == 0 ? -1 : 0);
        const double units = 1 + i % 4;
        putBill(utc(at),
                {{rice, units, 100.1 * units, 5, 5.005 * units},
                 {i % 2 ? dal : gone, 0.5 + i % 3, 33.3 + i, i % 5 ? 18.0 : 12.0, 0.3 * i}});
    }
    putBill(utc(midnight - 1), {{rice, 2, 200, 5, 10}});                   // June 9, 23:59:59
    putBill(utc(midnight), {{dal, 1, 70, 5, 3.5}}, {{"status", "VOID"}});  // left out
    // The last second of June 10, with no GST on the bill although its line has 10.5: taxable
    // skips it, revenue does not.
    putBill(utc(midnight + 86400 - 1), {{dal, 3, 210, 5, 10.5}}, {{"gst_amount", nullptr}});
    // A NULL rate forms a group of its own, which the engine sorts before the numbers.
    const std::int64_t unrated = putBill(utc(midnight + 3600), {{dal, 1, 50, 0, 0}});
    db().execute("UPDATE bill_items SET gst_rate = NULL WHERE bill_id = ?", json::array({unrated}));
    // Counts in the daily sales and totals only, so a walk that reached bills through their lines
    // would lose its 500.
    putBill(utc(midnight + 7200), {}, {{"net_amount", 500}, {"gst_amount", 25}});  // no lines
    // A stamp written in another form is placed on its day by the engine.
    putBill("2024-06-10T12:00:00", {{rice, 1, 99, 5, 4.95}});
    // Done after the sales, so its lines are left without a product: they cost 0 but still count
    // under their GST rate.
    db().execute("DELETE FROM products WHERE id = ?", json::array({gone}));

    struct Period {
        const char* from;
        const char* to;
    };
    for (const Period& p : {Period{"2024-06-08", "2024-06-11"}, Period{"2024-06-10", "2024-06-10"},
                            Period{"2024-06-09", "2024-06-09"},
                            // Longer than the walked days: the last days are found by the engine.
                            Period{"2010-01-01", "2024-12-31"}}) {
        SCOPED_TRACE(std::string(p.from) + " to " + p.to);
        const json expected = reference(p.from, p.to);
        ASSERT_FALSE(expected["daily"].empty());
        expectSame(walked(p.from, p.to), expected);
    }
}

TEST_F(PeriodSales, EveryChangeIsSeenByTheNextRead) {
    const std::int64_t rice = addGstProduct("Rice", "1006", "KG", 40);
    const json june = json::array({"2024-06-01", "2024-06-30"});
    const json tenth = json::array({"2024-06-10", "2024-06-10"});
    const std::int64_t first = putBill(fromLocal("2024-06-10 10:00:00"), {{rice, 2, 200, 5, 10}});
    EXPECT_EQ(ok("getCOGSForPeriod", june), 80.0);

    putBill(fromLocal("2024-06-12 10:00:00"), {{rice, 1, 100, 5, 5}});
    EXPECT_EQ(ok("getCOGSForPeriod", june), 120.0);
    EXPECT_EQ(ok("getCOGSForPeriod", tenth), 80.0);  // another period in between
    EXPECT_EQ(ok("getPnL", june)["bills"], 2);

    db().execute("UPDATE products SET purchase_price = 50 WHERE id = ?", json::array({rice}));
    // The cost follows the product's present price, 3 × 50, so a change to products alone must
    // also end the kept walk.
    EXPECT_EQ(ok("getCOGSForPeriod", june), 150.0);

    db().execute("UPDATE bills SET status = 'VOID' WHERE id = ?", json::array({first}));
    EXPECT_EQ(ok("getDailySalesForPeriod", june),
              json::parse(R"([{"date":"2024-06-12","sales":105.0,"count":1}])"));
    EXPECT_EQ(records(ok("getProductProfitability", june))[0]["units_sold"], 1.0);

    // A change undone still makes the next read walk again, and finds what is there.
    EXPECT_THROW(db().runTransaction({{"DELETE FROM bills", json::array()},
                                      {"INSERT INTO missing_table VALUES (1)", json::array()}}),
                 sv::Error);
    // The DELETE ran before the failing INSERT and was rolled back with it, so the 105 remains.
    EXPECT_EQ(ok("getGSTSummaryForPeriod", june)["net"], 105.0);

    // Another image opened on the same core.
    svtest::Core other;
    sv::createDatabase(other, false);
    // Replaces the whole database of core with one that has no bills; the figures kept from the
    // old one must go too.
    sv::openStoredDatabase(core, other.db().exportImage());
    EXPECT_EQ(ok("getPnL", june)["bills"], 0);
}

}  // namespace
