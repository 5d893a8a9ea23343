// The loyalty screen's computed figures: repeat buyers of a period, points per local day and
// hour, and customers per tier.
#include "customers/loyalty_insight.h"

#include <string>
#include <vector>

#include "customer_fixture.h"
#include "customers/loyalty.h"

namespace {

using sv::json;
namespace cu = sv::customers;

// Checks the figures computed for a chosen period against bills and ledger rows with known UTC
// stamps, many of them close to local midnight. The retention test places customers before, inside
// and after several periods and compares the counts. The activity tests share the ledger rows
// written by SetUp and read them by day and by hour, and add the days up against
// getLoyaltySummary, so both must follow the same rules for dates and types. The tier counts need
// customers alone.
class LoyaltyInsight : public svtest::CustomerDb {};

// Kolkata is UTC+5:30: 18:20 UTC is 23:50 the same day, 18:40 UTC is 00:10 the next day.
TEST_F(LoyaltyInsight, RetentionCountsBuyersOfThePeriodWhoBoughtBeforeIt) {
    const auto a = addCustomer("A", "9000000001");  // before and in: returning
    addBill(a, 100, "2024-06-01 10:00:00");
    addBill(a, 100, "2024-06-10 05:00:00");
    const auto b = addCustomer("B", "9000000002");  // twice in, never before: new, once
    addBill(b, 100, "2024-06-10 05:00:00");
    addBill(b, 100, "2024-06-10 07:00:00");
    const auto c = addCustomer("C", "9000000003");  // only a voided bill before: new
    addBill(c, 100, "2024-06-02 10:00:00", "VOID");
    addBill(c, 100, "2024-06-10 08:00:00");
    const auto d = addCustomer("D", "9000000004");  // before only: not a buyer of the period
    addBill(d, 100, "2024-06-03 10:00:00");
    const auto e = addCustomer("E", "9000000005");  // only a voided bill in the period
    addBill(e, 100, "2024-06-01 10:00:00");
    addBill(e, 100, "2024-06-10 08:00:00", "VOID");
    const auto f = addCustomer("F", "9000000006");  // 23:50 on the 9th, then 00:10 on the 10th
    addBill(f, 100, "2024-06-09 18:20:00");
    addBill(f, 100, "2024-06-09 18:40:00");
    const auto g = addCustomer("G", "9000000007");  // in, and after: new
    addBill(g, 100, "2024-06-10 09:00:00");
    addBill(g, 100, "2024-06-12 09:00:00");
    // A bill without a customer counts for neither figure; with it the 10th would have six buyers.
    addBill(nullptr, 100, "2024-06-10 09:00:00", "COMPLETED", "Walk-in");

    struct Case {
        const char* from;
        const char* to;
        json expected;
    };
    // On the 10th the buyers are A, B, C, F and G, and A and F bought earlier, so the rate is 2 /
    // 5 = 40. With the 9th included, F has no bill before the period and 1 / 5 = 20 remains. For
    // the 11th and 12th, G's bill of the 10th makes G a returning buyer. Without buyers the rate
    // is null, since there is nothing to divide by.
    const std::vector<Case> cases = {
        {"2024-06-10", "2024-06-10", json::parse(R"({"buyers":5,"returning":2,"rate":40.0})")},
        // F's first bill now lies inside the period.
        {"2024-06-09", "2024-06-10", json::parse(R"({"buyers":5,"returning":1,"rate":20.0})")},
        {"2024-06-11", "2024-06-12", json::parse(R"({"buyers":1,"returning":1,"rate":100.0})")},
        {"2024-05-01", "2024-05-31", json::parse(R"({"buyers":0,"returning":0,"rate":null})")},
    };
    for (const auto& k : cases) {
        const json r = call("getLoyaltyRetention", json::array({k.from, k.to}));
        ASSERT_TRUE(r["ok"]) << r.dump();
        EXPECT_EQ(r["result"], k.expected) << k.from << ".." << k.to;
    }
}

class LoyaltyActivity : public svtest::CustomerDb {
  protected:
    void SetUp() override {
        // The base set-up must come first, as the rows below need its open database.
        CustomerDb::SetUp();
        const auto a = addCustomer("A", "9000000001");
        addLedger(a, nullptr, "EARN", 999, "2024-06-08 18:00:00");      // 23:30 on the 8th
        addLedger(a, nullptr, "EARN", 100, "2024-06-09 18:20:00");      // 23:50 on the 9th
        addLedger(a, nullptr, "EARN", 50, "2024-06-09 18:40:00");       // 00:10 on the 10th
        addLedger(a, nullptr, "REDEEM", -40, "2024-06-10 05:00:00");    // 10:30
        addLedger(a, nullptr, "REFERRAL", 200, "2024-06-10 06:00:00");  // 11:30
        addLedger(a, nullptr, "MILESTONE", 0, "2024-06-10 06:00:00");
        addLedger(a, nullptr, "EXPIRE", -70, "2024-06-10 06:00:00");  // a reversal, not issued
        addLedger(a, nullptr, "REDEEM", -15, "2024-06-10 18:29:59");  // 23:59:59 on the 10th
        addLedger(a, nullptr, "EARN", 7, "2024-06-11 18:30:00");      // midnight into the 12th
    }
};

TEST_F(LoyaltyActivity, DaysAreLocalEmptyOnesIncludedAndTheyAddUpToTheSummary) {
    const json r = call("getLoyaltyActivity", json::array({"2024-06-09", "2024-06-11", "day"}));
    ASSERT_TRUE(r["ok"]) << r.dump();
    // The 10th has 50 + 200 = 250 issued and 40 + 15 = 55 redeemed in two redemptions. The 999 on
    // the 8th and the 7 at the start of the 12th lie just outside the period, and the 11th is
    // listed with zeros.
    EXPECT_EQ(r["result"], json::parse(R"([
        {"bucket":"2024-06-09","issued":100,"redeemed":0,"redemptions":0},
        {"bucket":"2024-06-10","issued":250,"redeemed":55,"redemptions":2},
        {"bucket":"2024-06-11","issued":0,"redeemed":0,"redemptions":0}])"));

    double issued = 0, redeemed = 0;
    for (const auto& row : r["result"]) {
        issued += row["issued"].get<double>();
        redeemed += row["redeemed"].get<double>();
    }
    const json summary = cu::getLoyaltySummary(core, "2024-06-09", "2024-06-11");
    // The totals are 350 and 55. All points here are whole numbers, so adding them as doubles is
    // exact and plain equality holds.
    EXPECT_EQ(issued, summary["totalPointsIssued"].get<double>());
    EXPECT_EQ(redeemed, summary["totalPointsRedeemed"].get<double>());
}

TEST_F(LoyaltyActivity, HoursOfOneLocalDayRunFromMidnightToElevenAtNight) {
    const json rows = cu::getLoyaltyActivity(core, "2024-06-10", "2024-06-10", "hour");
    // Every hour gets a row, including those without points, so a chart needs no gap filling.
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows.front()["bucket"], "2024-06-10 00:00");
    EXPECT_EQ(rows.back()["bucket"], "2024-06-10 23:00");
    json busy = json::array();
    for (const auto& row : rows)
        if (row["issued"] != 0 || row["redeemed"] != 0) busy.push_back(row);
    // The offset has a half hour, so 05:00 UTC is 10:30 and belongs to the 10:00 bucket. The
    // MILESTONE and EXPIRE rows at 11:30 add nothing to theirs.
    EXPECT_EQ(busy, json::parse(R"([
        {"bucket":"2024-06-10 00:00","issued":50,"redeemed":0,"redemptions":0},
        {"bucket":"2024-06-10 10:00","issued":0,"redeemed":40,"redemptions":1},
        {"bucket":"2024-06-10 11:00","issued":200,"redeemed":0,"redemptions":0},
        {"bucket":"2024-06-10 23:00","issued":0,"redeemed":15,"redemptions":1}])"));
}

TEST_F(LoyaltyActivity, RefusesPeriodsItCannotChart) {
    struct Case {
        json args;
        const char* error;
    };
    // The limit depends on the grouping: 61 days are too many by the hour, while by the day it
    // takes a span such as the 892 days of the last case.
    const std::vector<Case> cases = {
        {json::array({"2024-06-10", "2024-06-10", "week"}),
         "Activity is grouped by day or by hour"},
        {json::array({"2024-06-11", "2024-06-10", "day"}), "Invalid activity period"},
        {json::array({"someday", "2024-06-10", "day"}), "Invalid activity period"},
        {json::array({"2024-06-01", "2024-07-31", "hour"}), "Activity period is too long"},
        {json::array({"2022-01-01", "2024-06-10", "day"}), "Activity period is too long"},
    };
    for (const auto& k : cases) {
        const json r = call("getLoyaltyActivity", k.args);
        EXPECT_FALSE(r["ok"]) << k.args.dump();
        EXPECT_EQ(r["error"], k.error) << k.args.dump();
    }
    // A month by the day and a month by the hour are both served.
    EXPECT_EQ(cu::getLoyaltyActivity(core, "2024-05-11", "2024-06-10", "day").size(), 31u);
    // Both ends count, so 11 May to 10 June is 21 + 10 = 31 days, and 31 * 24 = 744 hours.
    EXPECT_EQ(cu::getLoyaltyActivity(core, "2024-05-11", "2024-06-10", "hour").size(), 744u);
}

TEST_F(LoyaltyInsight, TierCountsListEveryTierAndCountUnknownTiersAsBronze) {
    EXPECT_EQ(cu::getLoyaltyTierCounts(core),
              json::parse(R"({"Bronze":0,"Silver":0,"Gold":0,"Platinum":0})"));
    // Four customers end up as Bronze: the plain one, the blank one, "Diamond" and the one below
    // that gets the column default.
    const char* tiers[] = {"Bronze", "Silver", "Silver", "Gold", "", "Diamond"};
    // Starting at 10 keeps the suffix at two digits, so each phone has ten digits and differs from
    // the others.
    int i = 10;
    for (const char* t : tiers) {
        addCustomer("C" + std::to_string(i), "90000000" + std::to_string(i), {{"loyalty_tier", t}});
        ++i;
    }
    addCustomer("Default", "9000000099");  // the column's own default
    EXPECT_EQ(call("getLoyaltyTierCounts", json::array())["result"],
              json::parse(R"({"Bronze":4,"Silver":2,"Gold":1,"Platinum":0})"));
}

}  // namespace
