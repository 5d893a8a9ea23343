// The read side of bills: each query's filter and grouping, the shop's local day and hour, and
// voided bills left out of every sales figure while the listings still show them.
#include <functional>
#include <string>

#include "bill_history_fixture.h"

namespace {

using sv::json;

// Adds nothing to the inherited fixture; it names the suite and gives VoidedBills a base. The
// tests write literal bill ids into their expectations, so they need a fresh database in which the
// first putBill gets id 1 and later ones count up.
class SalesQueries : public svtest::BillHistoryDb {};

// Six bills of 100 sit on either side of each boundary that matters: local midnight at both ends
// of June 10, and UTC midnight, which falls at 05:30 local time. A query that grouped by the UTC
// date would put bills 2 and 3 on June 9.
TEST_F(SalesQueries, BillsBelongToTheLocalDayAndHourOfTheirStamp) {
    const std::int64_t p = addGstProduct("Tea", "0902");
    const auto at = [&](std::int64_t t) { return putBill(utc(t), {{p, 1, 100, 0, 0}}); };
    const std::int64_t midnight = kJune10Utc - kIstOffset;  // 2024-06-10 00:00 in Kolkata
    at(midnight - 1);                                       // 1: June 9, 23:59:59
    at(midnight);                                           // 2: June 10, 00:00
    at(kJune10Utc - 1);                                     // 3: June 10, 05:29:59 (UTC June 9)
    at(kJune10Utc);                                         // 4: June 10, 05:30
    at(midnight + 86400 - 1);                               // 5: June 10, 23:59:59
    at(midnight + 86400);                                   // 6: June 11, 00:00

    // The local day includes its first second and excludes the next midnight, so bills 1 and 6
    // drop out. The listing runs newest first.
    EXPECT_EQ(column(ok("getBillsByDate", json::array({"2024-06-10"})), "id"),
              json::array({5, 4, 3, 2}));
    // Bills 3 and 4 lie on different UTC dates yet share local hour 5, hence 200 from two bills.
    // Hours without a bill get no row.
    EXPECT_EQ(ok("getHourlySales", json::array({"2024-06-10"})), json::parse(R"([
        {"hour":0,"sales":100.0,"bills":1},{"hour":5,"sales":200.0,"bills":2},
        {"hour":23,"sales":100.0,"bills":1}])"));
    EXPECT_EQ(ok("getDailySalesForPeriod", json::array({"2024-06-09", "2024-06-11"})),
              json::parse(R"([{"date":"2024-06-09","sales":100.0,"count":1},
        {"date":"2024-06-10","sales":400.0,"count":4},
        {"date":"2024-06-11","sales":100.0,"count":1}])"));
    EXPECT_EQ(ok("getTodayStats", json::array({"2024-06-10"}))["total_bills"], 4);
    // Four bills of one unit each give 40, so the helper's default cost works out at 10 a unit.
    EXPECT_EQ(ok("getCOGSForDate", json::array({"2024-06-10"})), 40.0);
    // A period whose two dates are equal covers that whole day; bill 6, stamped at exactly 00:00,
    // is inside it.
    EXPECT_EQ(ok("getPnL", json::array({"2024-06-11", "2024-06-11"}))["bills"], 1);
}

TEST_F(SalesQueries, TodayIsTheLocalCalendarDate) {
    const std::int64_t p = addGstProduct("Tea", "0902");
    // 2024-06-09 19:00 UTC is 00:30 on June 10 in Kolkata.
    const std::int64_t now = kJune10Utc - 5 * 3600;
    // The clock is moved to a moment when the UTC date is still June 9 but the local date is June
    // 10, so the two readings of "today" give different answers below.
    setNow(now);
    // Stamped 00:20 local on June 10. The next bill, at 23:30, is just 50 minutes older but
    // belongs to yesterday.
    putBill(utc(now - 600), {{p, 2, 100, 0, 0}}, {{"salesman_name", "Ravi"}});
    putBill(utc(now - 3600), {{p, 1, 50, 0, 0}}, {{"salesman_name", "Ravi"}});  // June 9 local

    // A missing, null, empty or blank date must all mean today, so each form has to give the same
    // figures.
    for (const json& args :
         {json::array(), json::array({nullptr}), json::array({""}), json::array({"  "})}) {
        SCOPED_TRACE(args.dump());
        EXPECT_EQ(ok("getTodayStats", args)["total_sales"], 100.0);
        EXPECT_EQ(ok("getTopProducts", args), json::parse(R"([
            {"product_name":"Tea","total_qty":2,"total_revenue":100.0}])"));
        EXPECT_EQ(column(ok("getHourlySales", args), "hour"), json::array({0}));
        EXPECT_EQ(column(ok("getSalesmanPerformance", args), "total_sales"), json::array({100.0}));
    }
    // Yesterday's 50 is absent from the figures for today but gets its own row here, oldest date
    // first.
    EXPECT_EQ(ok("getLast7DaysSales", json::array()), json::parse(R"([
        {"date":"2024-06-09","sales":50.0},{"date":"2024-06-10","sales":100.0}])"));
}

// The amounts 1, 2, 4 and 8 make every sum identify its bills. With the clock on June 10, the
// window opens at 00:00 on June 3: the bill one second earlier is out, the one on the stroke is
// in. The window therefore touches eight calendar dates, today included.
TEST_F(SalesQueries, LastSevenDaysStartAtTheLocalMidnightSevenDaysAgo) {
    const std::int64_t p = addGstProduct("Tea", "0902");
    putBill(fromLocal("2024-06-02 23:59:59"), {{p, 1, 1, 0, 0}});
    putBill(fromLocal("2024-06-03 00:00:00"), {{p, 1, 2, 0, 0}});
    // Voided and alone on its date, so June 6 must have no row at all rather than a row with zero
    // sales.
    putBill(fromLocal("2024-06-06 12:00:00"), {{p, 1, 4, 0, 0}}, {{"status", "VOID"}});
    putBill(fromLocal("2024-06-10 09:00:00"), {{p, 1, 8, 0, 0}});
    EXPECT_EQ(ok("getLast7DaysSales", json::array()), json::parse(R"([
        {"date":"2024-06-03","sales":2.0},{"date":"2024-06-10","sales":8.0}])"));
}

// One completed and one voided bill on the same day, by the same salesman and customer.
class VoidedBills : public SalesQueries {
  protected:
    // The inherited setup runs first because the helpers below write to the database. The order of
    // the inserts fixes the ids that the tests expect: rice is product 1, soap is product 2, the
    // completed bill is 1 and the voided one is 2.
    void SetUp() override {
        SalesQueries::SetUp();
        rice = addGstProduct("Rice", "1006", "KG", 40);
        soap = addGstProduct("Soap", "3401", "PC", 15);
        asha = addCustomer("Asha", "9000000001");
        const json common = {{"salesman_id", 1},
                             {"salesman_name", "Ravi"},
                             {"commission_pct", 2},
                             {"customer_id", asha},
                             {"customer_name", "Asha"}};
        // Each bill starts from its own copy of the shared fields, so the discount and status of
        // one do not reach the other.
        json kept = common;
        kept["total_discount"] = 10;
        // Two units with a taxable value of 800 for the whole line, not per unit, plus 5% GST of
        // 40, make a bill of 840. Commission is 2% of that total: 16.8.
        putBill(fromLocal("2024-06-10 10:15:00"), {{rice, 2, 800, 5, 40}}, kept);
        json voided = common;
        voided["status"] = "VOID";
        voided["total_discount"] = 7;
        // This bill would add 472 in sales, 5 items and 7 in discount, so a query that let it in
        // would show 1312 instead of 840.
        putBill(fromLocal("2024-06-10 11:40:00"), {{soap, 5, 400, 18, 72}}, voided);
    }
    std::int64_t rice = 0, soap = 0, asha = 0;
};

// One table runs each query over the same two bills. A new sales query belongs here, either among
// the figures, which must ignore bill 2, or among the listings, which state how they treat it.
TEST_F(VoidedBills, CountOnlyInListingsNeverInFigures) {
    const json day = json::array({"2024-06-10"});
    const json period = json::array({"2024-06-10", "2024-06-10"});
    struct Case {
        const char* op;
        json args;
        // Reduces a result to the part the case compares, so that listings need not spell out
        // whole bill rows.
        std::function<json(const json&)> view;
        json expected;
    };
    const auto whole = [](const json& r) { return r; };
    const auto ids = [](const json& rows) { return column(rows, "id"); };
    // The expected figures follow from the completed bill alone: cost 2 x 40 = 80, gross 800 - 80
    // = 720, margin 720 / 800 = 90%, and GST of 40 split into 20 CGST and 20 SGST.
    const std::vector<Case> cases = {
        // Figures: the voided bill is left out.
        {"getTodayStats", day, whole, json::parse(R"({"total_sales":840.0,"total_bills":1,
            "total_items":2,"avg_bill":840.0,"total_discount":10.0,"total_gst":40.0,
            "total_commission":16.8,"highest_bill":840.0})")},
        {"getTopProducts", day, whole,
         json::parse(R"([{"product_name":"Rice","total_qty":2,"total_revenue":800.0}])")},
        {"getHourlySales", day, whole, json::parse(R"([{"hour":10,"sales":840.0,"bills":1}])")},
        {"getSalesmanPerformance", day, whole, json::parse(R"([{"salesman_id":1,
            "salesman_name":"Ravi","total_sales":840.0,"bill_count":1,"avg_bill":840.0,
            "commission_pct":2.0,"commission_earned":16.8}])")},
        {"getLast7DaysSales", json::array(), whole,
         json::parse(R"([{"date":"2024-06-10","sales":840.0}])")},
        {"getCOGSForDate", day, whole, 80.0},
        {"getCOGSForPeriod", period, whole, 80.0},
        {"getDailySalesForPeriod", period, whole,
         json::parse(R"([{"date":"2024-06-10","sales":840.0,"count":1}])")},
        {"getProductProfitability", period,
         [](const json& table) {
             // A product stays in this table even if its sole sale was voided, so soap is expected
             // with zero units and zero revenue.
             json out = json::array();
             for (const auto& r : records(table))
                 out.push_back({r["name"], r["units_sold"], r["revenue"]});
             return out;
         },
         json::parse(R"([["Rice",2,800.0],["Soap",0,0]])")},
        {"getPnL", period, whole, json::parse(R"({"revenue":800.0,"gst":40.0,"bills":1,
            "cogs":80.0,"expenses":0,"gross":720.0,"net":720.0,"margin":90.0})")},
        {"getGSTSummaryForPeriod", period, whole, json::parse(R"({"taxable":800.0,"gst":40.0,
            "cgst":20.0,"sgst":20.0,"igst":0,"net":840.0,
            "breakdown":[{"gst_rate":5.0,"taxable":800.0,"gst":40.0}]})")},
        // Listings: the voided bill is shown with its status.
        {"getBillsByDate", day, ids, json::array({2, 1})},
        {"getBillsByCustomerId", json::array({asha}), ids, json::array({2, 1})},
        {"getAllSalesData", json::array(),
         [](const json& rows) {
             // Starting from an array matters: on a JSON object, push_back of a two-element list
             // that begins with a string would add a key and value, and with no rows a null would
             // not equal an empty array.
             json out = json::array();
             for (const auto& r : rows) out.push_back({r["status"], r["total_items"]});
             return out;
         },
         json::parse(R"([["VOID",5],["COMPLETED",2]])")},
        // The bill history lists only bills that can still be voided.
        {"getAllBills", json::array(), ids, json::array({1})},
    };
    // EXPECT lets the loop go on after a mismatch, and the trace names the operation that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(c.view(ok(c.op, c.args)), c.expected);
    }
}

// With no bills there is nothing to sum or to divide by. Sums, averages and the margin must still
// come back as 0 and not null, and lists as empty arrays.
TEST_F(SalesQueries, AnEmptyPeriodGivesZerosAndEmptyLists) {
    // Gives the profitability table one product to list; the other queries must stay at zero or
    // empty in spite of it.
    addGstProduct("Rice", "1006", "KG", 40);
    const json day = json::array({"2024-06-10"});
    const json period = json::array({"2024-06-01", "2024-06-30"});
    struct Case {
        const char* op;
        json args;
        json expected;
    };
    const std::vector<Case> cases = {
        {"getTodayStats", day, json::parse(R"({"total_sales":0,"total_bills":0,"total_items":0,
            "avg_bill":0,"total_discount":0,"total_gst":0,"total_commission":0,
            "highest_bill":0})")},
        {"getTopProducts", day, json::array()},
        {"getHourlySales", day, json::array()},
        {"getSalesmanPerformance", day, json::array()},
        {"getLast7DaysSales", json::array(), json::array()},
        {"getBillsByDate", day, json::array()},
        {"getAllBills", json::array({"BILL"}), json::array()},
        {"getAllSalesData", json::array(), json::array()},
        {"getCOGSForDate", day, 0},
        {"getCOGSForPeriod", period, 0},
        {"getDailySalesForPeriod", period, json::array()},
        {"getPnL", period, json::parse(R"({"revenue":0,"gst":0,"bills":0,"cogs":0,
            "expenses":0,"gross":0,"net":0,"margin":0})")},
        {"getGSTSummaryForPeriod", period, json::parse(R"({"taxable":0,"gst":0,"cgst":0,
            "sgst":0,"igst":0,"net":0,"breakdown":[]})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        // The JSON library compares integers and floating-point numbers by value, so an expected 0
        // also matches 0.0.
        EXPECT_EQ(ok(c.op, c.args), c.expected);
    }
    // Profitability starts from the products and not from the bills, so an unsold product appears
    // with zeros.
    EXPECT_EQ(records(ok("getProductProfitability", period)), json::parse(R"([{"id":1,"name":"Rice",
        "category":"General","purchase_price":40.0,"selling_price":100.0,"units_sold":0,
        "revenue":0}])"));
}

// Commission is taken bill by bill at the rate stored on it: 1.5% of 1000 is 15 and 4% of 500 is
// 20, together 35. The performance table groups by salesman, and the first bill has none to group
// under.
TEST_F(SalesQueries, ABillWithoutSalesmanPaysCommissionButHasNoPerformanceRow) {
    const std::int64_t p = addGstProduct("Tea", "0902");
    putBill(fromLocal("2024-06-10 09:00:00"), {{p, 1, 1000, 0, 0}},
            {{"salesman_name", ""}, {"commission_pct", 1.5}});
    putBill(fromLocal("2024-06-10 09:30:00"), {{p, 1, 500, 0, 0}},
            {{"salesman_id", 3}, {"salesman_name", "Meena"}, {"commission_pct", 4}});
    EXPECT_EQ(ok("getTodayStats", json::array({"2024-06-10"}))["total_commission"], 35.0);
    EXPECT_EQ(column(ok("getSalesmanPerformance", json::array({"2024-06-10"})), "salesman_name"),
              json::array({"Meena"}));
}

TEST_F(SalesQueries, BillSearchMatchesPartsOfNumberOrSalesmanLiterally) {
    const std::int64_t p = addGstProduct("Tea", "0902");
    // Bill ids are i + 1, so odd ids carry the name with the underscore and percent sign and even
    // ids the other one. Stamps a minute apart make newest first the same as id descending.
    for (int i = 0; i < 50; ++i)
        putBill(utc(kJune10Utc + i * 60), {{p, 1, 10, 0, 0}},
                {{"salesman_name", i % 2 ? "Ravi Kumar" : "Anil_50%"}});
    // Takes one bill out of the middle of the range, so 45 must be missing from each result that
    // would otherwise hold it.
    db().execute("UPDATE bills SET status = 'VOID' WHERE id = 45");
    struct Case {
        const char* search;
        json ids;
    };
    // The number is zero-padded to five digits, so "BILL-0004" finds 40 to 49 but not 4. Outer
    // blanks and letter case are ignored. The underscore and percent sign stand for themselves: as
    // LIKE wildcards, "%" would return all 49 bills and "_50%" would also catch bill 50 through
    // its number.
    const std::vector<Case> cases = {
        {"BILL-0004", json::array({49, 48, 47, 46, 44, 43, 42, 41, 40})},
        {"  bill-0004  ", json::array({49, 48, 47, 46, 44, 43, 42, 41, 40})},
        {"kumar", json::array({50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30, 28, 26,
                               24, 22, 20, 18, 16, 14, 12, 10, 8,  6,  4,  2})},
        {"_50%", json::array({49, 47, 43, 41, 39, 37, 35, 33, 31, 29, 27, 25,
                              23, 21, 19, 17, 15, 13, 11, 9,  7,  5,  3,  1})},
        {"%", json::array({49, 47, 43, 41, 39, 37, 35, 33, 31, 29, 27, 25,
                           23, 21, 19, 17, 15, 13, 11, 9,  7,  5,  3,  1})},
        {"x_y", json::array()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(column(ok("getAllBills", json::array({c.search})), "id"), c.ids);
    }
    EXPECT_EQ(ok("getAllBills", json::array()).size(), 49u);
}

// The search is compared with a plain SQL query after each kind of change to the bills, so results
// kept from an earlier search would show up as a difference. The stages build on each other and
// must stay in this order.
TEST_F(SalesQueries, BillSearchKeepsUpWithNewBillsVoidsAndAnotherImage) {
    const std::int64_t p = addGstProduct("Tea", "0902");
    // Every third bill, beginning with the first, goes to one salesman and the rest to the other;
    // stamps advance by a minute from the given start.
    const auto add = [&](int n, std::int64_t from) {
        for (int i = 0; i < n; ++i)
            putBill(utc(from + i * 60), {{p, 1, 10, 0, 0}},
                    {{"salesman_name", i % 3 ? "Ravi" : "Meena"}});
    };
    // States the expected result in SQL: no voided bills, at most 100 rows, newest stamp first,
    // with the higher id first on a tie. COALESCE keeps a bill whose status is NULL, which a bare
    // != would drop. The texts used contain no LIKE wildcards, so they need no escaping here.
    const auto reference = [&](const std::string& text) {
        return db().query(
            "SELECT * FROM bills WHERE COALESCE(status, '') != 'VOID' AND (bill_number LIKE ?1 OR "
            "salesman_name LIKE ?1) ORDER BY created_at DESC, id DESC LIMIT 100",
            json::array({"%" + text + "%"}));
    };
    // Whole rows are compared, not just ids. ASSERT leaves this lambda alone, so after a failure
    // the later stages still run.
    const auto same = [&](const std::string& when) {
        for (const char* text : {"BILL-001", "bill-0002", "ravi", "MEENA", "1", "none"}) {
            SCOPED_TRACE(when + ", text " + text);
            ASSERT_EQ(ok("getAllBills", json::array({text})), reference(text));
        }
    };
    // With 300 bills the more frequent salesman matches 200, so the limit of 100 already applies
    // in the first round.
    add(300, kJune10Utc);
    same("fresh");
    // Bills made after the copy, one of them stamped earlier than the rest.
    add(20, kJune10Utc + 86400);
    // This bill has the highest id but the oldest stamp. The search for its salesman now has 108
    // matches, so the bill must fall beyond the limit; ordering by id would put it first.
    putBill(utc(kJune10Utc - 86400), {{p, 1, 10, 0, 0}}, {{"salesman_name", "Meena"}});
    same("after new bills");
    // Voids after the copy, enough of them among the newest matches to take several rounds.
    db().execute("UPDATE bills SET status = 'VOID' WHERE id % 2 = 0 AND id > 150");
    // Written straight to the table, past the void operation. It hits 85 of the 321 bills, every
    // second one among the newest, so the search has to reach further back to fill its 100 rows.
    same("after voids");
    // The shop cleared down to its counters and billed again: the same numbers, new stamps.
    db().execute("DELETE FROM bills");
    // Without this, AUTOINCREMENT would go on from 322. Removing the counter hands out ids 1 to 40
    // again, so an id seen before now means a different bill.
    db().execute("DELETE FROM sqlite_sequence WHERE name = 'bills'");
    add(40, kJune10Utc + 5 * 86400);
    same("after clearing");
    // Another image opened on the same core.
    svtest::Core other;
    // The second core exists just to produce an image without bills. Opening it in the fixture's
    // core replaces the 40 bills there, and a search that matched all of them must now find
    // nothing.
    sv::createDatabase(other, false);
    const sv::Bytes image = other.db().exportImage();
    sv::openStoredDatabase(core, image);
    EXPECT_EQ(ok("getAllBills", json::array({"BILL"})), json::array());
}

// Bills 1 to 5 mix two customers who share a name, a sale with the name but no customer id, and a
// sale with neither. Matching by name would blend the first three kinds into one list.
TEST_F(SalesQueries, CustomerBillsAreTheOnesCarryingTheirIdNeverAMatchingName) {
    const std::int64_t p = addGstProduct("Tea", "0902");
    // Two customers of the same name, and a walk-in sale that only wrote that name down.
    const std::int64_t older = addCustomer("Asha", "9000000001");
    const std::int64_t newer = addCustomer("Asha", "9000000002");
    const json olderBill = {{"customer_id", older}, {"customer_name", "Asha"}};
    const json newerBill = {{"customer_id", newer}, {"customer_name", "Asha"}};
    putBill(utc(kJune10Utc), {{p, 1, 10, 0, 0}}, olderBill);                         // 1
    putBill(utc(kJune10Utc + 60), {{p, 1, 10, 0, 0}}, {{"customer_name", "Asha"}});  // 2
    putBill(utc(kJune10Utc + 120), {{p, 1, 10, 0, 0}}, newerBill);                   // 3
    putBill(utc(kJune10Utc + 180), {{p, 1, 10, 0, 0}});                              // 4: no name
    putBill(utc(kJune10Utc + 240), {{p, 1, 10, 0, 0}}, olderBill);                   // 5
    struct Case {
        const char* who;
        json args;
        json ids;
    };
    // A null customer gives an empty list and not bills 2 and 4, which have no customer id. The
    // extra name argument must neither widen nor narrow the result.
    const Case cases[] = {
        {"the older Asha", json::array({older}), json::array({5, 1})},
        {"the newer Asha", json::array({newer}), json::array({3})},
        // A caller still sending the name as well gets the same list.
        {"the older Asha, name sent too", json::array({older, "Asha"}), json::array({5, 1})},
        {"no customer", json::array({nullptr}), json::array()},
        {"a customer with no bills", json::array({999}), json::array()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        EXPECT_EQ(column(ok("getBillsByCustomerId", c.args), "id"), c.ids);
    }
}

// Redemptions are stored as negative points and reported as positive totals, largest first. The
// type is matched without regard to case, so 100 and 50 add up to 150 in two redemptions, while
// the 400 earned is ignored. The 900 would lead the list, but its customer id has no customer
// behind it.
TEST_F(SalesQueries, TopRedeemersOfTheBillSideCountRedemptionsOfExistingCustomers) {
    const std::int64_t asha = addCustomer("Asha", "9000000001");
    const std::int64_t ravi = addCustomer("Ravi", "9000000002");
    addLedger(asha, nullptr, "REDEEM", -100);
    addLedger(asha, nullptr, "redeem", -50);
    addLedger(asha, nullptr, "EARN", 400);
    addLedger(ravi, nullptr, "REDEEM", -200);
    addLedger(999, nullptr, "REDEEM", -900);  // a customer since deleted
    EXPECT_EQ(ok("getBillTopRedeemers", json::array()), json::parse(R"([
        {"name":"Ravi","points":200.0,"count":1},{"name":"Asha","points":150.0,"count":2}])"));
}

TEST_F(SalesQueries, ProfitUsesTodaysCostAndTheExpensesOfThePeriod) {
    const std::int64_t rice = addGstProduct("Rice", "1006", "KG", 40);
    const std::int64_t dal = addGstProduct("Dal", "0713", "KG", 60);
    // With selling_price at zero, the profitability table is expected to show selling_price_1,
    // here 75.
    db().execute("UPDATE products SET selling_price = 0, selling_price_1 = 75 WHERE id = ?",
                 json::array({dal}));
    putBill(fromLocal("2024-06-05 12:00:00"), {{rice, 10, 900, 5, 45}});
    putBill(fromLocal("2024-06-20 12:00:00"), {{dal, 4, 400, 5, 20}});
    // Five minutes past local midnight is still June 30 in UTC, so a UTC month end would wrongly
    // count these 900.
    putBill(fromLocal("2024-07-01 00:05:00"), {{dal, 9, 900, 5, 45}});  // next month
    // Changed after the sale on purpose: cost is read from the product at query time, giving 10 x
    // 50 + 4 x 60 = 740. The cost on the day of sale would have given 640.
    db().execute("UPDATE products SET purchase_price = 50 WHERE id = ?", json::array({rice}));
    // Both end dates of the period count and the day after does not, so two of the three rents
    // apply: 200.
    for (const char* d : {"2024-06-01", "2024-06-30", "2024-07-01"})
        db().execute(
            "INSERT INTO expenses (title, amount, date, expense_date) VALUES ('Rent', "
            "100, ?, ?)",
            json::array({d, d}));
    const json june = json::array({"2024-06-01", "2024-06-30"});
    // Gross is 1300 - 740 = 560 and net is 560 - 200 = 360. The margin is net over revenue, 360 /
    // 1300, and GST enters neither.
    EXPECT_EQ(ok("getPnL", june), json::parse(R"({"revenue":1300.0,"gst":65.0,"bills":2,
        "cogs":740.0,"expenses":200.0,"gross":560.0,"net":360.0,
        "margin":27.692307692307693})"));
    EXPECT_EQ(records(ok("getProductProfitability", june)), json::parse(R"([
        {"id":1,"name":"Rice","category":"General","purchase_price":50.0,"selling_price":100.0,
         "units_sold":10,"revenue":900.0},
        {"id":2,"name":"Dal","category":"General","purchase_price":60.0,"selling_price":75.0,
         "units_sold":4,"revenue":400.0}])"));
}

}  // namespace

namespace {

using sv::json;

class ProfitAndLoss : public svtest::BillHistoryDb {};

// Profit is reckoned on 10,000 and not on the 11,800 the customer pays: 10,000 - 6,000 - 1,500 =
// 2,500, a margin of 25%. Without revenue the margin stays 0, even when expenses push net down to
// -2,000.
TEST_F(ProfitAndLoss, RevenueIsTheTaxableValueWithGstApart) {
    const std::int64_t rice = addGstProduct("Rice", "1006", "KG", 600);
    struct Case {
        const char* name;
        bool withBill;
        double expenses;
        json expected;
    };
    // One bill of taxable 10,000 and GST 1,800 (net 11,800); the cost of the ten units is 6,000.
    const std::vector<Case> cases = {
        {"no bills and no expenses", false, 0,
         json::parse(R"({"revenue":0,"gst":0,"bills":0,"cogs":0,"expenses":0,"gross":0,
            "net":0,"margin":0})")},
        {"expenses without bills", false, 2000,
         json::parse(R"({"revenue":0,"gst":0,"bills":0,"cogs":0,"expenses":2000.0,"gross":0,
            "net":-2000.0,"margin":0})")},
        {"a profitable month", true, 1500,
         json::parse(R"({"revenue":10000.0,"gst":1800.0,"bills":1,"cogs":6000.0,
            "expenses":1500.0,"gross":4000.0,"net":2500.0,"margin":25.0})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so each begins by clearing what the last one wrote. The
        // product is kept, since its id and its cost of 600 are used again.
        db().execute("DELETE FROM bills");
        db().execute("DELETE FROM bill_items");
        db().execute("DELETE FROM expenses");
        // The 10,000 is the taxable value of all ten units together, with 18% GST of 1,800 beside
        // it.
        if (c.withBill) putBill(fromLocal("2024-06-10 12:00:00"), {{rice, 10, 10000, 18, 1800}});
        if (c.expenses > 0)
            db().execute(
                "INSERT INTO expenses (title, amount, date, expense_date) VALUES ('Rent', ?, "
                "'2024-06-05', '2024-06-05')",
                json::array({c.expenses}));
        EXPECT_EQ(ok("getPnL", json::array({"2024-06-01", "2024-06-30"})), c.expected);
    }
    // A from-date after the to-date holds nothing.
    EXPECT_EQ(ok("getPnL", json::array({"2024-06-30", "2024-06-01"}))["revenue"], 0);
}

}  // namespace
