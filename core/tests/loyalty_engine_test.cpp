// The loyalty engine: configuration with fall-backs, look-ups, tiers, milestones, referral,
// the void reversal and the summaries.
#include <regex>
#include <string>
#include <vector>

#include "customer_fixture.h"
#include "customers/customer_service.h"
#include "customers/loyalty.h"
#include "customers/loyalty_config.h"
#include "customers/referrals.h"

namespace {

using sv::json;
namespace cu = sv::customers;

// Exercises the loyalty rules on a test database, partly by direct calls and partly through the
// registry with call(), which also shows the error text and the save flag. Settings are written
// straight into loyalty_config, a rule is run, and its effects are read back from the customer
// row, the coupons and the reward ledger. Points live in two places, the ledger rows and the
// customer's loyalty_points, so tests that book points by hand set both before they compare
// balances.
class Loyalty : public svtest::CustomerDb {
  protected:
    // Rows come in the order they were written, so back() is the latest booking. The stamp is left
    // out so that a row can be compared with a fixed literal.
    json ledger(std::int64_t customerId) {
        return db().query(
            "SELECT type, points, note, bill_id FROM reward_transactions WHERE customer_id = ? "
            "ORDER BY id",
            json::array({customerId}));
    }
    // Goes around updateLoyaltyConfig on purpose: this way null, blank and non-numeric values and
    // unlisted keys can be stored, which the reading side must cope with.
    void setConfig(const std::string& key, json value) {
        db().execute("INSERT OR REPLACE INTO loyalty_config (key, value) VALUES (?, ?)",
                     json::array({key, value}));
    }
};

TEST_F(Loyalty, ConfigSeededValuesFallBacksAndCarriedKeys) {
    // The schema script seeds five of these eight keys; the two milestone coupons and the referral
    // award have no row in a new database and come from the fall-backs.
    EXPECT_EQ(cu::getLoyaltyConfig(core), json::parse(R"({
        "points_per_rupee":1.0,"rupees_per_point":0.25,"silver_threshold":5000.0,
        "gold_threshold":15000.0,"platinum_threshold":50000.0,"milestone_visit_10_coupon":100.0,
        "milestone_spend_10k_coupon":150.0,"referral_award_points":200.0})"));

    db().execute("DELETE FROM loyalty_config WHERE key = 'silver_threshold'");
    setConfig("gold_threshold", "lots");
    setConfig("platinum_threshold", "");
    setConfig("rupees_per_point", " 0.5 ");
    setConfig("referral_award_points", nullptr);
    setConfig("festival_bonus", "3");
    setConfig("banner", "hello");
    // A stored value counts when it is a number after trimming, so " 0.5 " reads as 0.5. Blank,
    // null and non-numeric text give the key's fall-back, not zero and not the seeded value: gold
    // becomes 50000, not 15000.
    const json config = cu::getLoyaltyConfig(core);
    EXPECT_EQ(config["silver_threshold"], 25000.0);  // missing row
    EXPECT_EQ(config["gold_threshold"], 50000.0);    // unreadable
    EXPECT_EQ(config["platinum_threshold"], 100000.0);
    EXPECT_EQ(config["rupees_per_point"], 0.5);
    EXPECT_EQ(config["referral_award_points"], 200.0);
    EXPECT_EQ(config["festival_bonus"], 3.0);
    // An unlisted key is carried along when its text is a number, as with festival_bonus; this one
    // is not a number and has no fall-back, so it is left out.
    EXPECT_FALSE(config.contains("banner"));
    // Each rule reads its own key the same way.
    EXPECT_EQ(cu::loyaltyValue(core, "gold_threshold"), 50000.0);
    EXPECT_EQ(cu::loyaltyValue(core, "rupees_per_point"), 0.5);
}

TEST_F(Loyalty, UpdateConfigWritesKnownKeysOnlyAsText) {
    const json r = call("updateLoyaltyConfig", json::array({{{"silver_threshold", 6000},
                                                             {"rupees_per_point", 0.3},
                                                             {"gold_threshold", "abc"},
                                                             {"unknown_key", 5}}}));
    ASSERT_TRUE(r["ok"]) << r.dump();
    EXPECT_TRUE(r["save"]);
    // The query asks for unknown_key as well, so its absence from the rows shows that the update
    // did not store it.
    const json rows = db().query(
        "SELECT key, value FROM loyalty_config WHERE key IN "
        "('silver_threshold','rupees_per_point','gold_threshold',"
        "'unknown_key') ORDER BY key");
    EXPECT_EQ(rows, json::parse(R"([{"key":"gold_threshold","value":"abc"},
        {"key":"rupees_per_point","value":"0.3"},{"key":"silver_threshold","value":"6000"}])"));
    // The update stores "abc" without checking it; reading then gives the fall-back of 50000, and
    // the seeded 15000 is lost.
    EXPECT_EQ(cu::getLoyaltyConfig(core)["gold_threshold"], 50000.0);
}

TEST_F(Loyalty, LookUpsAndFindOrCreate) {
    const std::int64_t id = addCustomer("Meera", "9876543210");
    EXPECT_EQ(cu::getCustomerByPhone(core, " 9876543210 ")["id"], id);
    // A phone must match in full after trimming; the first five digits find nobody.
    EXPECT_TRUE(cu::getCustomerByPhone(core, "98765").is_null());
    EXPECT_EQ(cu::getCustomerById(core, id)["name"], "Meera");
    // An unknown id is a successful call with a null result, so callers have to test the result
    // and not just the ok flag.
    EXPECT_TRUE(call("getCustomerById", json::array({999}))["result"].is_null());

    // Existing phone: name and birthday are ignored.
    const json same = cu::findOrCreateCustomer(core, "9876543210 ", "Someone Else", "2000-01-01");
    EXPECT_EQ(same["id"], id);
    EXPECT_EQ(same["name"], "Meera");
    // New: trimmed, birthday or empty.
    const json fresh = cu::findOrCreateCustomer(core, " 9000011111", "  Kiran ");
    EXPECT_EQ(fresh["name"], "Kiran");
    EXPECT_EQ(fresh["phone"], "9000011111");
    EXPECT_EQ(fresh["dob"], "");
    EXPECT_EQ(fresh["loyalty_tier"], "Bronze");
    const auto before = count("customers");
    // A name of spaces counts as missing, and the refusal comes before a row is written, as the
    // unchanged count shows.
    EXPECT_EQ(call("findOrCreateCustomer", json::array({"9000022222", "   "}))["error"],
              "Customer name is required for new registration");
    EXPECT_EQ(count("customers"), before);
}

TEST_F(Loyalty, TierFollowsSpendBothWays) {
    const std::int64_t id = addCustomer("Tara", "9000000001");
    db().execute("UPDATE customers SET updated_at = '2000-01-01 00:00:00'");
    // The steps run in order on one customer, so each starts from the tier the last one left.
    // Thresholds are inclusive: 4999.99 stays Bronze and 5000 is Silver. The last step takes the
    // customer from Platinum straight to Bronze.
    const struct {
        double spend;
        const char* tier;
    } seeded[] = {
        {0, "Bronze"},   {4999.99, "Bronze"}, {5000, "Silver"}, {14999, "Silver"},
        {15000, "Gold"}, {50000, "Platinum"}, {1200, "Bronze"}};  // the same rule lowers a tier
    for (const auto& c : seeded) {
        SCOPED_TRACE(c.spend);
        cu::upgradeTierIfNeeded(core, id, c.spend);
        EXPECT_EQ(customer(id)["loyalty_tier"], c.tier);
    }
    EXPECT_EQ(customer(id)["updated_at"], "2000-01-01 00:00:00");  // only the tier is written

    // Without the seeded rows the fall-backs (25,000 / 50,000 / 100,000) apply.
    db().execute("DELETE FROM loyalty_config");
    // 15000 gave Gold with the seeded rows but lies below the fall-back for Silver, so the tier
    // drops to Bronze; 60000 then lies between 50000 and 100000 and gives Gold.
    cu::upgradeTierIfNeeded(core, id, 15000);
    EXPECT_EQ(customer(id)["loyalty_tier"], "Bronze");
    cu::upgradeTierIfNeeded(core, id, 60000);
    EXPECT_EQ(customer(id)["loyalty_tier"], "Gold");
    // Takes up a save request left by the calls above, so that the check below speaks for the
    // unknown customer alone.
    core.takeSaveRequest();
    cu::upgradeTierIfNeeded(core, 12345, 60000);  // no such customer: nothing
    EXPECT_FALSE(core.takeSaveRequest());
}

TEST_F(Loyalty, EveryTenthVisitEarnsOneCoupon) {
    const std::int64_t id = addCustomer("Vik", "9000000001");
    setConfig("milestone_visit_10_coupon", "250");
    // Each visit adds 100 to the spend, which ends at 3100 and stays under the first 10,000 step,
    // so the coupons counted below come from visits alone. The visit number doubles as the bill
    // id, which lets each note be traced to its visit.
    for (int visit = 1; visit <= 31; ++visit)
        cu::checkMilestones(core, id, visit, 100.0 * visit, 100.0 * (visit - 1), visit);
    const json coupons = db().query(
        "SELECT code, type, value, customer_id, usage_limit, expires_at FROM coupons ORDER BY id");
    ASSERT_EQ(coupons.size(), 3u);
    const json notes = ledger(id);
    ASSERT_EQ(notes.size(), 3u);
    const int visits[] = {10, 20, 30};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(visits[i]);
        EXPECT_EQ(coupons[i]["type"], "FLAT");
        EXPECT_EQ(coupons[i]["value"], 250);
        EXPECT_EQ(coupons[i]["customer_id"], id);
        // A literal expiry can be compared because the clock of the test core does not follow the
        // real time.
        EXPECT_EQ(coupons[i]["expires_at"], "2024-07-10 06:13:20");
        EXPECT_EQ(notes[i]["type"], "MILESTONE");
        // The milestone row records the coupon and carries no points, which is why the balance is
        // still 0 after three of them.
        EXPECT_EQ(notes[i]["points"], 0);
        EXPECT_EQ(notes[i]["bill_id"], visits[i]);
        EXPECT_EQ(notes[i]["note"], "🎉 " + std::to_string(visits[i]) + "th visit — coupon " +
                                        coupons[i]["code"].get<std::string>() + " (₹250 off)");
    }
    EXPECT_EQ(customer(id)["loyalty_points"], 0);
}

// Through the registry the two spends are named: the step crossed is from spendBefore to
// lifetimeSpend, never the other way round.
TEST_F(Loyalty, MilestoneCheckReadsNamedSpends) {
    const std::int64_t id = addCustomer("Ria", "9000000002");
    // From 9500 to 10500 crosses the 10,000 step; with the two spends swapped nothing would be
    // crossed and no note written. Visit 3 keeps the visit coupon out of the result.
    const json r = call("checkMilestones", json::array({{{"customerId", id},
                                                         {"visitCount", 3},
                                                         {"lifetimeSpend", 10500},
                                                         {"spendBefore", 9500},
                                                         {"billId", 12}}}));
    ASSERT_TRUE(r["ok"]) << r.dump();
    const json notes = ledger(id);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["bill_id"], 12);
    // Searching backwards from position 0 can match at the very start alone, so this is a test for
    // the prefix.
    EXPECT_EQ(notes[0]["note"].get<std::string>().rfind("🏆 ₹10,000 spend milestone", 0), 0u);
    EXPECT_EQ(call("checkMilestones", json::array({id, 3, 10500, 9500, 12}))["error"],
              "The milestone check must be one record of named fields");
}

TEST_F(Loyalty, SpendStepsCrossedInOneBillGiveOneCouponNamingTheHighest) {
    const std::int64_t id = addCustomer("Sam", "9000000001");
    // Steps are multiples of 10,000 and reaching one counts as crossing it. From 9500 to 31000
    // passes 10,000, 20,000 and 30,000, yet gives one coupon that names 30,000. From 20000 to
    // 29999 stays within one step and gives none. The last case shows the Indian digit grouping in
    // the note.
    const struct {
        double before, after;
        const char* step;  // nullptr: no coupon
    } cases[] = {
        {9500, 31000, "₹30,000"},     {19999.5, 20000, "₹20,000"},
        {20000, 29999, nullptr},      {0, 0, nullptr},
        {0, 9999, nullptr},           {-500, 10000, "₹10,000"},
        {99000, 150000, "₹1,50,000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.after));
        // Both tables are emptied so that the counts below belong to this case alone.
        db().execute("DELETE FROM reward_transactions");
        db().execute("DELETE FROM coupons");
        cu::checkMilestones(core, id, 3, c.after, c.before, 77);
        const json notes = ledger(id);
        if (!c.step) {
            EXPECT_TRUE(notes.empty());
            EXPECT_EQ(count("coupons"), 0);
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        const json coupon = db().queryOne("SELECT code, value FROM coupons");
        // The value does not grow with the number of steps crossed: three at once still give 150.
        EXPECT_EQ(coupon["value"], 150);
        EXPECT_EQ(notes[0]["note"], std::string("🏆 ") + c.step + " spend milestone — coupon " +
                                        coupon["code"].get<std::string>() + " (₹150 off)");
    }
}

TEST_F(Loyalty, ReferralRewardGoesToTheReferrerOnly) {
    const json asha = cu::createCustomer(core, {{"name", "Asha"}, {"phone", "9000000001"}});
    const json ben = cu::createCustomer(
        core, {{"name", "Ben"}, {"phone", "9000000002"}, {"referrer_phone", " 9000000001 "}});
    EXPECT_EQ(ben["referrer_id"], asha["id"]);
    // Column and ledger both start at 40, so after the award of 200 both ways of reading the
    // balance must give 240.
    db().execute("UPDATE customers SET loyalty_points = 40 WHERE id = ?",
                 json::array({asha["id"]}));
    addLedger(asha["id"], nullptr, "EARN", 40);

    EXPECT_TRUE(call("processReferralReward", json::array({ben["id"], 5}))["ok"]);
    EXPECT_EQ(ledger(asha["id"]).back(), json::parse(R"({"type":"REFERRAL","points":200,
                 "note":"Referral: Ben (9000000002) completed first purchase","bill_id":5})"));
    EXPECT_EQ(customer(asha["id"])["loyalty_points"], 240);
    EXPECT_EQ(cu::getPointsBalance(core, asha["id"]), 240);
    EXPECT_TRUE(ledger(ben["id"]).empty());
    EXPECT_EQ(customer(ben["id"])["loyalty_points"], 0);

    // No referrer: nothing. A referrer whose row is gone: nothing either.
    const auto rows = count("reward_transactions");
    // Asha was created without a referrer, so her own first purchase rewards nobody.
    cu::processReferralReward(core, asha["id"], 6);
    db().execute("DELETE FROM customers WHERE id = ?", json::array({asha["id"]}));
    cu::processReferralReward(core, ben["id"], 7);
    EXPECT_EQ(count("reward_transactions"), rows);

    // The award is read from the configuration when the reward is booked, so the change applies to
    // the next referral without a restart.
    setConfig("referral_award_points", "50");
    const json c = cu::createCustomer(core, {{"name", "Chitra"}, {"phone", "9000000003"}});
    const json d = cu::createCustomer(
        core, {{"name", "Dev"}, {"phone", "9000000004"}, {"referrer_phone", "9000000003"}});
    cu::processReferralReward(core, d["id"], 8);
    EXPECT_EQ(customer(c["id"])["loyalty_points"], 50);
}

TEST_F(Loyalty, VoidReversalKeepsLedgerAndBalanceEqual) {
    const std::int64_t id = addCustomer("Ira", "9000000001");
    // Before the sale: 1000 points from earlier bills.
    addLedger(id, 1, "EARN", 1000);
    db().execute("UPDATE customers SET loyalty_points = 1000 WHERE id = ?", json::array({id}));
    // The sale (bill 2) earned 1180 and redeemed 600, as the bill engine books them.
    const std::int64_t bill = 2;
    // Ledger rows and balance change in one transaction, as a failure between them would leave the
    // two apart. The balance becomes 1000 + 1180 - 600 = 1580.
    db().runTransaction({
        {"INSERT INTO reward_transactions (customer_id, bill_id, type, points, note) "
         "VALUES (?, ?, 'EARN', 1180, 'Purchase')",
         json::array({id, bill})},
        {"INSERT INTO reward_transactions (customer_id, bill_id, type, points, note) "
         "VALUES (?, ?, 'REDEEM', -600, 'Redeemed')",
         json::array({id, bill})},
        {"UPDATE customers SET loyalty_points = loyalty_points + 1180 - 600 WHERE id = ?",
         json::array({id})},
    });

    // The call hands back statements with their parameters and runs none of them. The test runs
    // them in one transaction, where a caller can also put its other changes for the void.
    const json ops = call("buildPointsReversalOps", json::array({bill}))["result"];
    ASSERT_EQ(ops.size(), 4u);
    std::vector<sv::Step> steps;
    for (const auto& op : ops) steps.push_back({op["sql"], op["params"]});
    db().runTransaction(steps);

    const json rows = ledger(id);
    // Three rows from before and two from the reversal: the sale's own rows stay, and opposite
    // rows are added. In total 1580 - 1180 + 600 = 1000.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3], json::parse(R"({"type":"EXPIRE","points":-1180,
        "note":"Points reversed: bill #2 voided","bill_id":2})"));
    EXPECT_EQ(rows[4], json::parse(R"({"type":"EARN","points":600,
        "note":"Points restored: bill #2 voided","bill_id":2})"));
    EXPECT_EQ(customer(id)["loyalty_points"], 1000);
    EXPECT_EQ(cu::getPointsBalance(core, id), 1000);

    // Earn only: two statements; no ledger rows: none.
    addLedger(id, 3, "EARN", 25);
    EXPECT_EQ(cu::buildPointsReversalOps(core, 3).size(), 2u);
    EXPECT_TRUE(cu::buildPointsReversalOps(core, 99).empty());
}

TEST_F(Loyalty, SummariesUseLocalDatesAndLeaveReversalsOut) {
    const std::int64_t a = addCustomer("A", "9000000001");
    const std::int64_t b = addCustomer("B", "9000000002");
    // 19:00 UTC on the 9th is 00:30 on the 10th in Kolkata.
    addLedger(a, 1, "EARN", 100, "2024-06-09 19:00:00");
    addLedger(a, 1, "REDEEM", -40, "2024-06-10 05:00:00");
    addLedger(b, 2, "REFERRAL", 200, "2024-06-10 06:00:00");
    addLedger(b, 2, "MILESTONE", 0, "2024-06-10 06:00:00");
    addLedger(b, 2, "EXPIRE", -70, "2024-06-10 06:00:00");
    addLedger(a, 3, "EARN", 999, "2024-06-09 18:00:00");  // 23:30 on the 9th, local
    // Issued is the EARN of 100 plus the REFERRAL of 200; the EXPIRE of -70 does not lower it.
    // Redeemed is reported as a positive 40. The 999 falls on the 9th in local time and is left
    // out.
    EXPECT_EQ(cu::getLoyaltySummary(core, "2024-06-10", "2024-06-10"),
              json::parse(R"({"totalPointsIssued":300,"totalPointsRedeemed":40})"));
    EXPECT_EQ(cu::getLoyaltySummary(core, "2020-01-01", "2020-12-31"),
              json::parse(R"({"totalPointsIssued":0,"totalPointsRedeemed":0})"));

    const json rows = cu::getAllRewardTransactions(core, "2024-06-10", "2024-06-10");
    // Unlike the summary, the list shows every type, so the EXPIRE and the zero-point MILESTONE
    // rows are among the five.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]["created_at"], "2024-06-10 06:00:00");  // newest first
    EXPECT_EQ(rows[4]["created_at"], "2024-06-09 19:00:00");
    EXPECT_EQ(rows[4]["customer_name"], "A");
    EXPECT_EQ(rows[4]["customer_phone"], "9000000001");
    // The three newest rows all belong to B, so row 0 is one of B's however equal stamps are
    // ordered.
    db().execute("DELETE FROM customers WHERE id = ?", json::array({b}));
    EXPECT_EQ(cu::getAllRewardTransactions(core, "2024-06-10", "2024-06-10")[0]["customer_name"],
              "—");
    // One customer row is left but the count is 2: it does not depend on the customer rows, and
    // the ledger still holds entries of both ids.
    EXPECT_EQ(cu::getActiveMemberCount(core), 2);
}

TEST_F(Loyalty, RewardListStopsAtTwoThousandRows) {
    const std::int64_t a = addCustomer("A", "9000000001");
    std::vector<sv::Step> rows;
    for (int i = 0; i < 2005; ++i)
        rows.push_back(
            {"INSERT INTO reward_transactions (customer_id, type, points, created_at) "
             "VALUES (?, 'EARN', 1, '2024-06-10 05:00:00')",
             json::array({a})});
    db().runTransaction(rows);
    // The five rows over the limit are dropped without an error, so a caller cannot tell a full
    // list from a cut one by the rows alone.
    EXPECT_EQ(cu::getAllRewardTransactions(core, "2024-01-01", "2024-12-31").size(), 2000u);
}

TEST_F(Loyalty, TopRedeemersAreTheFiveLargestWithUnknownNames) {
    const char* names[] = {"P1", "P2", "P3", "P4", "P5", "P6"};
    const int redeemed[] = {50, 500, 300, 10, 400, 200};
    for (int i = 0; i < 6; ++i) {
        const std::int64_t id = addCustomer(names[i], "900000000" + std::to_string(i));
        // Each total is split over two rows, and for P1, P3 and P5 the first row has the type in
        // lower case. P3 reaches 300 only if both spellings are added up; matching REDEEM exactly
        // would give 150.
        addLedger(id, nullptr, i % 2 ? "REDEEM" : "redeem", -redeemed[i] / 2.0);
        addLedger(id, nullptr, "REDEEM", -redeemed[i] / 2.0);
        addLedger(id, nullptr, "EARN", 5000);
    }
    addLedger(999, nullptr, "REDEEM", -350);  // customer row gone
    // The 350 of the missing customer takes third place, which pushes P1 with 50 and P4 with 10
    // out of the five.
    EXPECT_EQ(call("getLoyaltyTopRedeemers", json::array())["result"], json::parse(R"([
        {"name":"P2","redeemed_points":500.0},{"name":"P5","redeemed_points":400.0},
        {"name":"Unknown","redeemed_points":350},{"name":"P3","redeemed_points":300.0},
        {"name":"P6","redeemed_points":200.0}])"));
}

}  // namespace
