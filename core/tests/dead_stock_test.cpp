// Dead stock: products in stock idle for at least 30, 60 or 90 local days since their last bill
// (voided ones count) or, never sold, since their creation.
#include <string>

#include "bill_history_fixture.h"

namespace {

using sv::json;

// Now is 2024-06-10 11:43:20 in Kolkata (06:13:20 UTC).
class DeadStock : public svtest::BillHistoryDb {
  protected:
    // Stores a product and then backdates it, because a product that never sold is idle from its
    // created_at. The stamp is given in local time and goes through fromLocal before it is stored.
    std::int64_t product(const std::string& name, double stock, double mrp,
                         const std::string& createdLocal) {
        const std::int64_t id = addProduct(name, stock, mrp);
        db().execute("UPDATE products SET created_at = ? WHERE id = ?",
                     json::array({fromLocal(createdLocal), id}));
        return id;
    }
    // Puts one bill for the product at a local time; the fields are handed on to the bill, which
    // is how a test marks it VOID.
    void sold(std::int64_t id, const std::string& local, json fields = json::object()) {
        putBill(fromLocal(local), {{id, 1, 100, 0, 0}}, std::move(fields));
    }
    // Keeps three columns of each row in the order of the answer, so a comparison checks the
    // sorting as well as the days.
    json rows(int threshold) {
        json out = json::array();
        for (const json& r : ok("getDeadStock", json::array({threshold})))
            out.push_back({r["name"], r["days_idle"], r["last_sold_date"]});
        return out;
    }
};

TEST_F(DeadStock, IdleLocalDaysCountFromTheLastBillOrFromCreation) {
    product("Never sold, 45 days", 5, 100, "2024-04-26 09:00:00");
    product("Never sold, 10 days", 5, 100, "2024-05-31 09:00:00");
    const std::int64_t voided = product("Last bill voided", 5, 100, "2023-01-01 09:00:00");
    sold(voided, "2024-05-01 10:00:00", {{"status", "VOID"}});
    // The later of the two bills counts. From May 12 to June 10 is 29 calendar days, although
    // 23:59 to 11:43 is less than 29 times 24 hours.
    const std::int64_t old = product("Sold 29 days ago late", 5, 100, "2023-01-01 09:00:00");
    sold(old, "2024-03-01 10:00:00");
    sold(old, "2024-05-12 23:59:00");
    // 00:30 local on May 11 is May 10 in UTC: still 30 local days ago, not 31.
    const std::int64_t edge = product("Sold 30 days ago early", 5, 100, "2023-01-01 09:00:00");
    sold(edge, "2024-05-11 00:30:00");
    // These two last sold 161 days ago and would head the list if stock of 0 or less were let in.
    const std::int64_t none = product("Out of stock", 0, 100, "2023-01-01 09:00:00");
    const std::int64_t owed = product("Negative stock", -2, 100, "2023-01-01 09:00:00");
    sold(none, "2024-01-01 10:00:00");
    sold(owed, "2024-01-01 10:00:00");
    const std::int64_t busy = product("Sold today", 5, 100, "2023-01-01 09:00:00");
    sold(busy, "2023-06-01 10:00:00");
    sold(busy, "2024-06-10 08:00:00");

    EXPECT_EQ(rows(30), json::parse(R"([
        ["Never sold, 45 days",45,null],
        ["Last bill voided",40,"2024-05-01 10:00:00"],
        ["Sold 30 days ago early",30,"2024-05-11 00:30:00"]])"));
    EXPECT_EQ(rows(60), json::array());
    // The threshold includes its own day: the voided bill of May 1 is exactly 40 days back and
    // stays in.
    EXPECT_EQ(rows(40), json::parse(R"([
        ["Never sold, 45 days",45,null],["Last bill voided",40,"2024-05-01 10:00:00"]])"));
    EXPECT_EQ(rows(29), json::parse(R"([
        ["Never sold, 45 days",45,null],
        ["Last bill voided",40,"2024-05-01 10:00:00"],
        ["Sold 30 days ago early",30,"2024-05-11 00:30:00"],
        ["Sold 29 days ago late",29,"2024-05-12 23:59:00"]])"));
    // Without an argument the threshold is 30 days.
    EXPECT_EQ(ok("getDeadStock", json::array()), ok("getDeadStock", json::array({30})));
}

TEST_F(DeadStock, RowsCarryStockAndMrpLongestIdleFirst) {
    // Added out of order, so the expected order has to come from the operation and not from the
    // ids.
    product("Fifty days", 3, 100, "2024-04-21 09:00:00");
    product("Ninety-five days", 2, 50, "2024-03-07 09:00:00");
    product("Seventy days", 1.5, 80, "2024-04-01 09:00:00");
    const json all = ok("getDeadStock", json::array({30}));
    json seen = json::array();
    double capital = 0;
    for (const json& r : all) {
        seen.push_back({r["name"], r["days_idle"], r["stock_quantity"], r["mrp"]});
        capital += r["mrp"].get<double>() * r["stock_quantity"].get<double>();
    }
    EXPECT_EQ(seen, json::parse(R"([["Ninety-five days",95,2.0,50.0],
        ["Seventy days",70,1.5,80.0],["Fifty days",50,3.0,100.0]])"));
    // 2 x 50 + 1.5 x 80 + 3 x 100 = 520.
    EXPECT_EQ(capital, 520);
    EXPECT_EQ(rows(90), json::parse(R"([["Ninety-five days",95,null]])"));
}

}  // namespace
