// The till audit: each rule at its boundary, several flags on one bill in rule order, the local
// day and hour of a bill, the counts, and the CSV of a result.
#include <string>
#include <vector>

#include "bill_history_fixture.h"

namespace {

using sv::json;

// Puts bills into the table with chosen columns and times, then runs the audit by name. Times are
// written as local time and converted by fromLocal, so each test states the hour the shop's clock
// showed. auditOne keeps a single bill in the table, which ties the flags that come back to that
// bill.
class AnomalyAudit : public svtest::BillHistoryDb {
  protected:
    // One bill on 2024-06-10 with the given columns over a plain, clean sale: gross 1,000 at
    // 12:00 local, no discount, net 990, no change, salesman 1.
    json auditOne(json fields, const std::string& localTime = "12:00:00") {
        // The cases of one test share the database, so the bill of the previous case has to go
        // first.
        db().execute("DELETE FROM bills");
        json all = {{"gross_amount", 1000}, {"total_discount", 0}, {"net_amount", 990},
                    {"change_amount", 0},   {"salesman_id", 1},    {"status", "COMPLETED"}};
        // Fields given by the case replace the defaults of the same name; the others keep the
        // values of a sale that raises no flag.
        all.update(fields);
        putBill(fromLocal("2024-06-10 " + localTime), {}, all);
        return ok("runAnomalyAudit", json::array({"2024-06-10", "2024-06-10"}));
    }
    static json flagsOf(const json& result) {
        // Starting from an array makes a result without flags compare equal to an empty list
        // instead of null. Pairs keep the order of the result, so comparing them checks the order
        // too.
        json out = json::array();
        for (const json& f : result["flaggedBills"]) out.push_back({f["flag_type"], f["detail"]});
        return out;
    }
};

TEST_F(AnomalyAudit, EachRuleHoldsOnlyPastItsBoundary) {
    struct Case {
        const char* name;
        json fields;
        std::string localTime;
        json expected;  // [flag_type, detail] pairs
    };
    const json none = json::array();
    const auto one = [](const char* type, const std::string& detail) {
        // The arrays are spelled out because the json library reads a braced list of string-first
        // pairs as an object.
        return json::array({json::array({type, detail})});
    };
    // The limits themselves raise nothing: 400 of 1000 is exactly 40 %, and change of 100 is
    // exactly half of 200. A void after 29 min 59 s is 1799 s, under the limit, though its detail
    // rounds to 30 min. Trading hours include 06:00 and end before 23:00. The discount cases use a
    // net of 590.5 so that the rule on round amounts stays out of them.
    const std::vector<Case> cases = {
        {"clean sale", json::object(), "12:00:00", none},
        {"discount of exactly 40 %",
         {{"total_discount", 400}, {"net_amount", 590.5}},
         "12:00:00",
         none},
        {"discount of 40.1 %",
         {{"total_discount", 401}, {"net_amount", 590.5}},
         "12:00:00",
         one("UNUSUAL_DISCOUNT", "Discount is 40.1% of gross amount")},
        {"discount on a bill without gross",
         {{"gross_amount", 0}, {"total_discount", 50}},
         "12:00:00",
         none},
        {"voided exactly 30 minutes later",
         {{"status", "VOID"}, {"voided_at", fromLocal("2024-06-10 12:30:00")}},
         "12:00:00",
         none},
        {"voided 29 min 59 s later",
         {{"status", "VOID"}, {"voided_at", fromLocal("2024-06-10 12:29:59")}},
         "12:00:00",
         one("SUSPICIOUS_VOID", "Voided 30 min after creation")},
        {"voided without a void time", {{"status", "VOID"}}, "12:00:00", none},
        {"quick void time on a bill still completed",
         {{"voided_at", fromLocal("2024-06-10 12:05:00")}},
         "12:00:00",
         none},
        {"round net without discount", {{"net_amount", 500}}, "12:00:00", none},
        {"round net with a discount of 1",
         {{"net_amount", 500}, {"total_discount", 1}},
         "12:00:00",
         one("ROUND_AMOUNT", "Net ₹500 is perfectly round with discount of ₹1")},
        {"net of 500.5 with a discount",
         {{"net_amount", 500.5}, {"total_discount", 1}},
         "12:00:00",
         none},
        {"billed at 06:00 local", json::object(), "06:00:00", none},
        {"billed at 05:59 local", json::object(), "05:59:00",
         one("AFTER_HOURS", "Billed at 05:xx — outside normal hours (06:00–23:00)")},
        {"billed at 22:59:59 local", json::object(), "22:59:59", none},
        {"billed at 23:00 local", json::object(), "23:00:00",
         one("AFTER_HOURS", "Billed at 23:xx — outside normal hours (06:00–23:00)")},
        // 10:00 in Kolkata is 04:30 UTC: an hour read in UTC would flag normal morning trade.
        {"billed at 10:00 local", json::object(), "10:00:00", none},
        {"change of 150 on a gross of 200",
         {{"gross_amount", 200}, {"net_amount", 212}, {"change_amount", 150}},
         "12:00:00",
         one("HIGH_CASHBACK", "Change ₹150.00 > 50% of gross ₹200.00")},
        {"change of exactly half the gross",
         {{"gross_amount", 200}, {"net_amount", 212}, {"change_amount", 100}},
         "12:00:00",
         none},
        {"no salesman",
         {{"salesman_id", nullptr}},
         "12:00:00",
         one("NO_SALESMAN", "No salesman assigned to this bill")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json result = auditOne(c.fields, c.localTime);
        EXPECT_EQ(flagsOf(result), c.expected);
        // The total counts flags, so it must equal the number of pairs expected.
        EXPECT_EQ(result["summary"]["total"], c.expected.size());
    }
}

TEST_F(AnomalyAudit, OneBillCarriesEveryFlagThatHoldsInRuleOrder) {
    // A discount of 500 on 1000 is 50 %, the void comes ten minutes after the sale, and 23:15 is
    // past closing. The bill has a salesman and no change, and its net of 525 does not count as
    // round, so three flags are left.
    const json result = auditOne({{"gross_amount", 1000},
                                  {"total_discount", 500},
                                  {"net_amount", 525},
                                  {"status", "VOID"},
                                  {"voided_at", fromLocal("2024-06-10 23:25:00")}},
                                 "23:15:00");
    EXPECT_EQ(flagsOf(result), json::parse(R"json([
        ["UNUSUAL_DISCOUNT","Discount is 50.0% of gross amount"],
        ["SUSPICIOUS_VOID","Voided 10 min after creation"],
        ["AFTER_HOURS","Billed at 23:xx — outside normal hours (06:00–23:00)"]])json"));
    EXPECT_EQ(result["summary"], json::parse(R"({"total":3,"high":2,"medium":1,"low":0})"));
    // Each flag is a row of its own that repeats the bill's fields. created_at keeps the UTC
    // stamp, while local_created_at gives the time on the shop's clock.
    for (const json& f : result["flaggedBills"]) {
        EXPECT_EQ(f["bill_number"], "BILL-00001");
        EXPECT_EQ(f["created_at"], fromLocal("2024-06-10 23:15:00"));
        EXPECT_EQ(f["local_created_at"], "2024-06-10 23:15:00");
    }
}

TEST_F(AnomalyAudit, ThePeriodIsLocalDaysNewestFirstWithCountsPerSeverity) {
    const json plain = {{"salesman_id", 1}};
    const json loose = {{"salesman_id", nullptr}};
    // The bills just outside the period have no salesman, so a range one second too wide would
    // show them as extra flags.
    putBill(fromLocal("2024-06-09 23:59:59"), {}, loose);  // the day before
    // 00:30 in Kolkata is 19:00 UTC on the day before, so a filter on the stored UTC date would
    // lose this bill.
    putBill(fromLocal("2024-06-10 00:30:00"), {}, plain);  // after hours, UTC June 9
    putBill(fromLocal("2024-06-11 12:00:00"), {}, loose);
    putBill(fromLocal("2024-06-11 23:59:59"), {}, loose);
    putBill(fromLocal("2024-06-12 00:00:00"), {}, loose);  // the day after
    const json result = ok("runAnomalyAudit", json::array({"2024-06-10", "2024-06-11"}));
    json seen = json::array();
    for (const json& f : result["flaggedBills"]) seen.push_back({f["bill_number"], f["flag_type"]});
    // Bills run from newest to oldest, while the flags within one bill stay in rule order. Two
    // after-hours flags (medium) and two missing salesmen (low) make the four in the summary.
    EXPECT_EQ(seen, json::parse(R"([
        ["BILL-00004","AFTER_HOURS"],["BILL-00004","NO_SALESMAN"],
        ["BILL-00003","NO_SALESMAN"],["BILL-00002","AFTER_HOURS"]])"));
    EXPECT_EQ(result["summary"], json::parse(R"({"total":4,"high":0,"medium":2,"low":2})"));
    EXPECT_EQ(result["period"], json::parse(R"({"start":"2024-06-10","end":"2024-06-11"})"));

    // A period without bills still gives the full shape, with an empty list and zero counts, so a
    // reader needs no special case.
    EXPECT_EQ(ok("runAnomalyAudit", json::array({"2024-07-01", "2024-07-31"})),
              json::parse(R"({"period":{"start":"2024-07-01","end":"2024-07-31"},
                "flaggedBills":[],"summary":{"total":0,"high":0,"medium":0,"low":0}})"));
}

TEST_F(AnomalyAudit, CsvQuotesEveryDetailAndGivesTheLocalMinute) {
    // The 42 seconds are there to show that the CSV cuts the time to 05:07 and does not round it
    // up to 05:08.
    putBill(fromLocal("2024-06-10 05:07:42"), {}, {{"salesman_id", nullptr}});
    const json result = ok("runAnomalyAudit", json::array({"2024-06-10", "2024-06-10"}));
    EXPECT_EQ(ok("buildAuditCsv", json::array({result})),
              "Bill No,Flag,Severity,Detail,Date\n"
              "BILL-00001,AFTER_HOURS,MEDIUM,\"Billed at 05:xx — outside normal hours "
              "(06:00–23:00)\",2024-06-10 05:07\n"
              "BILL-00001,NO_SALESMAN,LOW,\"No salesman assigned to this bill\",2024-06-10 05:07");

    // Text typed elsewhere (a bill number, a detail) cannot break the columns.
    const json odd = json::parse(R"({"flaggedBills":[{"bill_number":"B,1","flag_type":"X",
        "severity":"LOW","detail":"say \"hi\"","created_at":"2024-06-10 00:10:00"}]})");
    // The detail is quoted even without a comma in it, with inner quotes doubled, and the bill
    // number is quoted because of its comma. This row has no local_created_at, so created_at is
    // printed as it stands, without conversion.
    EXPECT_EQ(
        ok("buildAuditCsv", json::array({odd})),
        "Bill No,Flag,Severity,Detail,Date\n\"B,1\",X,LOW,\"say \"\"hi\"\"\",2024-06-10 00:10");
    // An object without flaggedBills counts as an empty result: the header alone, with no line
    // break after it.
    EXPECT_EQ(ok("buildAuditCsv", json::array({json::object()})),
              "Bill No,Flag,Severity,Detail,Date");
}

}  // namespace
