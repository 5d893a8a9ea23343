// Customer records: create, edit (with the referrer), delete, search ranking, the VIP list, and
// the RFM segmentation against the per-customer rule.
#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "customer_fixture.h"
#include "customers/customer_service.h"
#include "customers/segmentation.h"

namespace {

using sv::json;
namespace cu = sv::customers;

// Fixture for the customer service cases. A case either calls cu:: directly, which returns the
// value or throws, or goes through call() by operation name, which answers an envelope with ok,
// result or error, and save. Both act on the same core, so the tests can read the rows back
// through customer() and db() and ask takeSaveRequest() whether a write happened.
class Customers : public svtest::CustomerDb {
  protected:
    // Reduces rows to their names in the order given, so that one comparison checks both which
    // rows were found and how they were ranked. No rows give an empty list.
    std::vector<std::string> names(const json& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r["name"]);
        return out;
    }
};

TEST_F(Customers, CreateFillsBlanksAndRefusesADuplicatePhone) {
    const json row = cu::createCustomer(core, {{"name", "Asha"},
                                               {"phone", "9000000001"},
                                               {"city", "Mysuru"},
                                               {"segment", "VIP"},
                                               {"email", nullptr}});
    EXPECT_EQ(row["name"], "Asha");
    EXPECT_EQ(row["city"], "Mysuru");
    // The null email and the dates that were not given at all both end up as empty text, so
    // readers of these columns need no null check.
    EXPECT_EQ(row["email"], "");
    EXPECT_EQ(row["dob"], "");
    EXPECT_EQ(row["anniversary"], "");
    EXPECT_EQ(row["loyalty_tier"], "Bronze");
    // The caller asked for VIP, but a new customer starts as New: the segment is not taken from
    // the record.
    EXPECT_EQ(row["segment"], "New");
    EXPECT_EQ(row["state"], "Karnataka");
    EXPECT_TRUE(row["referrer_id"].is_null());
    EXPECT_TRUE(core.takeSaveRequest());

    // Sent through call() so that the refused insert arrives as an error text. Only the word
    // UNIQUE is looked for, and the count below shows that the refused record left no row.
    const json dup =
        call("createCustomer", json::array({{{"name", "Other"}, {"phone", "9000000001"}}}));
    EXPECT_FALSE(dup["ok"]);
    EXPECT_NE(dup["error"].get<std::string>().find("UNIQUE"), std::string::npos) << dup.dump();
    EXPECT_EQ(count("customers"), 1);
}

TEST_F(Customers, UpdateWritesListedFieldsAndStampsOnlyWhenItWrites) {
    const std::int64_t id = addCustomer("Ben", "9000000002", {{"email", "b@x.in"}});
    // A backdated stamp makes any later write to updated_at visible: the row keeps the year 2000
    // until an update really runs.
    db().execute("UPDATE customers SET updated_at = '2000-01-01 00:00:00'");
    // Drops the request left by the setup, so that the check after the edit sees only what
    // updateCustomer asked for.
    core.takeSaveRequest();

    // Neither of these two fields is one that an edit may write. With nothing left to write, the
    // row is not stamped and no save is requested.
    cu::updateCustomer(core, id, {{"segment", "VIP"}, {"loyalty_points", 999}});
    EXPECT_EQ(customer(id)["updated_at"], "2000-01-01 00:00:00");
    EXPECT_EQ(customer(id)["segment"], "New");
    EXPECT_FALSE(core.takeSaveRequest());

    EXPECT_TRUE(call(
        "updateCustomer",
        json::array({id, {{"city", "Hubli"}, {"email", nullptr}, {"loyalty_points", 999}}}))["ok"]);
    const json row = customer(id);
    EXPECT_EQ(row["city"], "Hubli");
    EXPECT_EQ(row["email"], "");
    EXPECT_EQ(row["loyalty_points"], 0);
    EXPECT_EQ(row["updated_at"], "2024-06-10 06:13:20");

    addCustomer("Taken", "9000000009");
    EXPECT_THROW(cu::updateCustomer(core, id, {{"phone", "9000000009"}}), sv::Error);
}

TEST_F(Customers, ReferrerIsRecordedByPhoneOnRegistrationAndEdit) {
    const json asha = cu::createCustomer(core, {{"name", "Asha"}, {"phone", "9000000001"}});
    const json ben = cu::createCustomer(
        core, {{"name", "Ben"}, {"phone", "9000000002"}, {"referrer_phone", "9000000001"}});
    // The phone number given at registration is resolved to a customer, and the id is what the row
    // keeps.
    EXPECT_EQ(ben["referrer_id"], asha["id"]);

    // The second record's phone is not in the table yet, so a plain lookup would answer that no
    // such customer exists. Getting the other message shows that the comparison with the record's
    // own phone takes precedence, and that it ignores the leading blank.
    const struct {
        json record;
        const char* error;
    } refused[] = {
        {{{"name", "C"}, {"phone", "9000000003"}, {"referrer_phone", "9999999999"}},
         "No customer with phone 9999999999 to record as referrer"},
        {{{"name", "C"}, {"phone", "9000000003"}, {"referrer_phone", " 9000000003"}},
         "A customer cannot be their own referrer"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.error);
        EXPECT_EQ(call("createCustomer", json::array({r.record}))["error"], r.error);
    }
    // Only Asha and Ben remain: a refused referrer stops the whole registration instead of storing
    // the customer without one.
    EXPECT_EQ(count("customers"), 2);

    // Registration at the till can name a referrer too.
    const json kiran = call("findOrCreateCustomer",
                            json::array({"9000000004", "Kiran", nullptr, "9000000002"}))["result"];
    // The fourth argument, 9000000002, is Ben's phone, so Kiran's row must point to Ben.
    EXPECT_EQ(kiran["referrer_id"], ben["id"]);

    // Edit: change, refuse oneself, clear with a blank.
    cu::updateCustomer(core, asha["id"], {{"referrer_phone", "9000000004"}});
    // The three now refer to each other in a ring, Asha to Kiran to Ben to Asha. Only a direct
    // reference to oneself is refused, so code that follows referrers cannot count on reaching an
    // end.
    EXPECT_EQ(customer(asha["id"])["referrer_id"], kiran["id"]);
    EXPECT_EQ(call("updateCustomer",
                   json::array({ben["id"], {{"referrer_phone", "9000000002"}}}))["error"],
              "A customer cannot be their own referrer");
    // The refused edit left the earlier referrer in place.
    EXPECT_EQ(customer(ben["id"])["referrer_id"], asha["id"]);
    cu::updateCustomer(core, ben["id"], {{"referrer_phone", "  "}});
    EXPECT_TRUE(customer(ben["id"])["referrer_id"].is_null());
    EXPECT_EQ(customer(ben["id"])["updated_at"], "2024-06-10 06:13:20");
}

TEST_F(Customers, DeleteRemovesOnlyTheCustomerRow) {
    const std::int64_t id = addCustomer("Gone", "9000000001");
    addBill(id, 100, stampAgo(1));
    addLedger(id, 1, "EARN", 100);
    db().execute("INSERT INTO coupons (code, customer_id) VALUES ('SV-GONE22', ?)",
                 json::array({id}));
    EXPECT_TRUE(call("deleteCustomer", json::array({id}))["ok"]);
    EXPECT_TRUE(customer(id).is_null());
    // One bill, one ledger entry and one coupon were added for the customer, so a sum of 3 means
    // that none of them went with the row.
    EXPECT_EQ(count("bills") + count("reward_transactions") + count("coupons"), 3);
}

TEST_F(Customers, SearchRanksExactNameThenNamePrefixThenPhonePrefix) {
    addCustomer("Aaron", "9123498000");    // phone merely contains 98
    addCustomer("Zubin", "9812345678");    // phone starts with 98
    addCustomer("Aravind", "7000000003");  // name contains "ravi"
    addCustomer("Ravindra", "7000000002");
    addCustomer("Ravi", "7000000001");
    addCustomer("Anil Ravi", "7000000004");
    // Plain name order would put Aaron first. Zubin leads because a phone that starts with the
    // text ranks above one that only contains it.
    EXPECT_EQ(names(cu::searchCustomers(core, "98")), (std::vector<std::string>{"Zubin", "Aaron"}));
    EXPECT_EQ(names(cu::searchCustomers(core, "Ravi")),
              (std::vector<std::string>{"Ravi", "Ravindra", "Anil Ravi", "Aravind"}));
    EXPECT_EQ(names(cu::searchCustomers(core, "RAVI")),  // case-insensitive match, no exact
              (std::vector<std::string>{"Ravi", "Ravindra", "Anil Ravi", "Aravind"}));
    // The leading blank counts as part of the text, so only the name with a blank before Ravi
    // matches. Text is treated as empty only when it is blank throughout, as in the search further
    // down.
    EXPECT_EQ(names(cu::searchCustomers(core, " Ravi")), (std::vector<std::string>{"Anil Ravi"}));
    EXPECT_TRUE(cu::searchCustomers(core, "xyz").empty());

    // Brings the table to 14 customers, more than the 10 that a search returns.
    for (int i = 0; i < 8; ++i)
        addCustomer("Bulk " + std::to_string(i), "80000000" + std::to_string(10 + i));
    // Blank text lists customers by name instead of finding none. Aaron, Anil Ravi and Aravind
    // come before Bulk 0, so the tenth place falls to Bulk 6 and the rest are cut off.
    const json blank = call("searchCustomers", json::array({"   "}))["result"];
    ASSERT_EQ(blank.size(), 10u);
    EXPECT_EQ(blank[0]["name"], "Aaron");
    EXPECT_EQ(blank[9]["name"], "Bulk 6");
    // Every phone except Zubin's contains a 0, so 13 customers match and the limit applies to real
    // matches as well.
    EXPECT_EQ(cu::searchCustomers(core, "0").size(), 10u);
}

TEST_F(Customers, SearchMatchesPercentUnderscoreAndBackslashAsTyped) {
    addCustomer("Sri Ravi 100%", "7000000000");
    addCustomer("Ravi 100% Fresh", "7000000006");
    addCustomer("Ravi 100%", "7000000001");
    addCustomer("Ravi 1000", "7000000002");
    addCustomer("Anu_K", "7000000003");
    addCustomer("AnuK", "7000000004");
    addCustomer("Anu\\K", "7000000005");
    addCustomer("Meena", "98_765");
    addCustomer("Mohan", "9807650000");
    // Found rows in rank order: exact name, name prefix, phone prefix, the rest; then by name.
    const struct {
        // Several texts would find more if read as LIKE patterns: "98_" would also match Mohan's
        // 9807650000, "Ravi 100%" would match Ravi 1000, and "%K" would match the three Anu names
        // instead of nothing.
        const char* text;
        // The last case fixes the order within one rank: all three names start with Anu, and K,
        // backslash and underscore follow each other by character code.
        std::vector<std::string> found;
    } cases[] = {
        {"Ravi 100%", {"Ravi 100%", "Ravi 100% Fresh", "Sri Ravi 100%"}},
        {"100%", {"Ravi 100%", "Ravi 100% Fresh", "Sri Ravi 100%"}},
        {"%", {"Ravi 100%", "Ravi 100% Fresh", "Sri Ravi 100%"}},
        {"%K", {}},
        {"_", {"Anu_K", "Meena"}},
        {"Anu_", {"Anu_K"}},
        {"98_", {"Meena"}},
        {"Anu\\", {"Anu\\K"}},
        {"\\", {"Anu\\K"}},
        {"Anu", {"AnuK", "Anu\\K", "Anu_K"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(cu::searchCustomers(core, c.text)), c.found) << "search text: " << c.text;
}

TEST_F(Customers, AllByNameAndVipByTierOrSpend) {
    // Spending of exactly 15000 is enough for the VIP list and 14999.99 is not. Platinum qualifies
    // at any spending, here 100. The list runs from highest to lowest spending, which puts Plat
    // last.
    addCustomer("Mid", "1", {{"total_spent", 15000}});
    addCustomer("Low", "2", {{"total_spent", 14999.99}});
    addCustomer("Plat", "3", {{"total_spent", 100}, {"loyalty_tier", "Platinum"}});
    addCustomer("Top", "4", {{"total_spent", 90000}});
    EXPECT_EQ(names(cu::getAllCustomers(core)),
              (std::vector<std::string>{"Low", "Mid", "Plat", "Top"}));
    EXPECT_EQ(names(cu::getVipCustomers(core)), (std::vector<std::string>{"Top", "Mid", "Plat"}));
}

TEST_F(Customers, RfmScoresSumToTheSegmentVoidedBillsAside) {
    // Each name shows the scores for recency, number of bills and spending. A sum of 10 or more is
    // VIP and 7 to 9 is Regular; below that the days since the last bill decide. The first case
    // sums to 9, so it stays Regular even after 200 days.
    const struct {
        const char* name;
        double daysAgo;
        int bills;
        double spent;
        const char* segment;
    } cases[] = {
        {"Regular 1+4+4", 200, 25, 60000, "Regular"},
        {"At-Risk 2+1+1", 100, 3, 2000, "At-Risk"},
        {"New 3+1+1", 40, 3, 2000, "New"},
        {"VIP 4+4+4", 3, 20, 50000, "VIP"},
        {"Lapsed 1+1+1", 200, 2, 1000, "Lapsed"},
    };
    std::vector<std::int64_t> ids;
    for (const auto& c : cases) {
        const std::int64_t id = addCustomer(c.name, c.name);
        ids.push_back(id);
        // The first bill carries the whole amount and is the newest; the others are worth 0 and
        // lie a day further back each. Bill count, spending and last visit can thus be set
        // independently.
        for (int b = 0; b < c.bills; ++b)
            addBill(id, b == 0 ? c.spent : 0, stampAgo(c.daysAgo + b));
    }
    const std::int64_t voided = addCustomer("Only voided", "v");
    // Plants figures that no valid bill supports. The run must reset them to New, 0 and null, not
    // skip a customer whose only bill is void.
    db().execute(
        "UPDATE customers SET total_spent = 500, last_visit = '2024-01-01 00:00:00', "
        "segment = 'VIP' WHERE id = ?",
        json::array({voided}));
    addBill(voided, 500, stampAgo(2), "VOID");

    EXPECT_TRUE(call("runRfmTagging", json::array())["save"]);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const json row = customer(ids[i]);
        EXPECT_EQ(row["segment"], cases[i].segment);
        EXPECT_DOUBLE_EQ(row["total_spent"].get<double>(), cases[i].spent);
        EXPECT_EQ(row["last_visit"], stampAgo(cases[i].daysAgo));
        EXPECT_EQ(row["updated_at"], "2024-06-10 06:13:20");
    }
    const json v = customer(voided);
    EXPECT_EQ(v["segment"], "New");
    EXPECT_EQ(v["total_spent"], 0);
    EXPECT_TRUE(v["last_visit"].is_null());
}

// The segment rule applied one customer at a time, for comparison with the set-based statement.
struct Expected {
    std::string segment;
    double spent;
    // Held as JSON because it is either null or the stamp exactly as the bill has it, even when
    // that text is no date.
    json lastVisit;
};
// Works out what runRfmTagging should store for one customer: it aggregates the bills that are not
// void, turns the newest stamp into whole days, scores the three figures and picks the segment
// from their sum. The limits here must change together with those in the service.
Expected perCustomerRule(sv::Database& db, std::int64_t id, std::int64_t nowSeconds) {
    const json agg = db.queryOne(
        "SELECT MAX(created_at) AS latest, COUNT(*) AS cnt, SUM(net_amount) AS total FROM bills "
        "WHERE customer_id = ? AND status != 'VOID'",
        json::array({id}));
    // An aggregate without GROUP BY returns a row even when nothing matches, so a customer without
    // valid bills shows up as a count of 0, not as a null row.
    if (agg["cnt"] == 0) return {"New", 0, nullptr};
    const double total = agg["total"].is_number() ? agg["total"].get<double>() : 0;
    const int bills = agg["cnt"];
    // Stays in force when the newest stamp cannot be read. The customer then gets the lowest
    // recency score and counts as more than 180 days away: one bill of 60000 gives 1+1+4 = 6,
    // which is Lapsed.
    double r = 999;
    if (agg["latest"].is_string()) {
        std::tm tm{};
        if (strptime(agg["latest"].get<std::string>().c_str(), "%Y-%m-%d %H:%M:%S", &tm)) {
            // timegm reads the fields as UTC; mktime would shift the result by the machine's time
            // zone.
            const double latestMs = static_cast<double>(timegm(&tm)) * 1000;
            // Rounding down to whole days decides the edge cases: 180.5 days becomes 180, which
            // still scores 2 and is not Lapsed. A bill half a day ahead of the clock gives -1 and
            // scores 4.
            r = std::floor((static_cast<double>(nowSeconds) * 1000 - latestMs) / 86400000);
        }
    }
    const int rs = r <= 30 ? 4 : r <= 90 ? 3 : r <= 180 ? 2 : 1;
    const int fs = bills >= 20 ? 4 : bills >= 10 ? 3 : bills >= 5 ? 2 : 1;
    const int ms = total >= 50000 ? 4 : total >= 10000 ? 3 : total >= 3000 ? 2 : 1;
    const int s = rs + fs + ms;
    // The sum is tested before the days. At 181 days with spending of 50000, five bills give 1+2+4
    // = 7 and Regular, while one bill gives 6 and Lapsed.
    const char* seg = s >= 10   ? "VIP"
                      : s >= 7  ? "Regular"
                      : r > 180 ? "Lapsed"
                      : r > 90  ? "At-Risk"
                                : "New";
    return {seg, total, agg["latest"]};
}

TEST_F(Customers, RfmSetBasedMatchesThePerCustomerRuleAtEveryBoundary) {
    // The three lists hold values on and next to the limits of the rule. Combined they make 11 x 7
    // x 7 = 539 customers.
    const double days[] = {-0.5, 0, 29.9, 30, 31, 90, 91, 180, 180.5, 181, 400};
    const int counts[] = {1, 4, 5, 9, 10, 19, 20};
    const double spends[] = {0, 2999.99, 3000, 9999.99, 10000, 49999.99, 50000};
    int n = 0;
    for (double d : days)
        for (int c : counts)
            for (double m : spends) {
                const std::int64_t id = addCustomer("C" + std::to_string(n), std::to_string(n));
                ++n;
                for (int b = 0; b < c; ++b) addBill(id, b == 0 ? m : 0, stampAgo(d + b * 3));
                // A newer, bigger void bill must change nothing.
                if (n % 3 == 0) addBill(id, 99999, stampAgo(d - 1), "VOID");
            }
    addCustomer("No bills", "nb");
    addBill(nullptr, 5000, stampAgo(1));  // a bill without a customer
    // Together with the customer without bills this brings the table to n + 2 customers, the
    // number the checks below rely on.
    const std::int64_t unreadable = addCustomer("Odd stamp", "odd");
    addBill(unreadable, 60000, "someday");

    // The whole register at once, then in steps of 37 that straddle ids and end one short.
    const std::int64_t now = core.ports().clock->nowUtcSeconds();
    for (const bool stepped : {false, true}) {
        SCOPED_TRACE(stepped ? "in steps" : "at once");
        // Fills in values that the rule cannot produce, so a customer the run passes over fails
        // the comparison. It also stops the second round from passing on the results of the first.
        db().execute("UPDATE customers SET segment = 'x', total_spent = -1, last_visit = 'x'");
        if (stepped) {
            // The lowest possible number comes before every id. Each answer is handed back as the
            // starting point of the next step, until a null ends the run.
            json after = std::numeric_limits<std::int64_t>::min();
            int steps = 0;
            while (!after.is_null()) {
                after = call("runRfmTaggingStep", json::array({after, 37}))["result"];
                ++steps;
            }
            // Customers divided by 37, rounded up, plus a last call that answers null: 541
            // customers take 15 steps, so 16 calls.
            EXPECT_EQ(steps, (n + 2 + 36) / 37 + 1);
        } else {
            cu::runRfmTagging(core);
        }
        int checked = 0;
        for (const auto& row :
             db().query("SELECT id, segment, total_spent, last_visit FROM customers")) {
            const Expected e = perCustomerRule(db(), row["id"], now);
            SCOPED_TRACE(row.dump());
            EXPECT_EQ(row["segment"], e.segment);
            EXPECT_DOUBLE_EQ(row["total_spent"].get<double>(), e.spent);
            EXPECT_EQ(row["last_visit"], e.lastVisit);
            ++checked;
        }
        // Without this count an empty result would pass, since the loop would have compared
        // nothing.
        EXPECT_EQ(checked, n + 2);
    }
    // Every segment occurs, so the comparison covered every branch.
    EXPECT_EQ(db().queryOne("SELECT COUNT(DISTINCT segment) AS n FROM customers")["n"], 5);
}

TEST_F(Customers, RfmWritesNothingWhenOneUpdateFails) {
    const std::int64_t a = addCustomer("A", "1");
    const std::int64_t b = addCustomer("B", "2");
    addBill(a, 60000, stampAgo(1));
    addBill(b, 60000, stampAgo(1));
    // Makes the update fail for B alone. The id is written into the text because SQLite accepts no
    // bound parameters inside a trigger.
    db().execute("CREATE TRIGGER refuse_b BEFORE UPDATE ON customers WHEN NEW.id = " +
                 std::to_string(b) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(call("runRfmTagging", json::array())["error"], "refused");
    // A's bill would have given 60000 and Regular. The old values show that B's failure undid the
    // whole run, not just B's own update.
    EXPECT_EQ(customer(a)["total_spent"], 0);
    EXPECT_EQ(customer(a)["segment"], "New");
}

TEST_F(Customers, RfmTagCountsGroupBillsByTheNameOnThem) {
    const std::int64_t eve1 = addCustomer("Eve", "1");
    const std::int64_t eve2 = addCustomer("Eve", "2");
    for (int i = 0; i < 5; ++i) addBill(nullptr, 1000, stampAgo(1 + i * 0.5), "COMPLETED", "Asha");
    addBill(nullptr, 10, stampAgo(3), "COMPLETED", "Ben");
    addBill(nullptr, 10, stampAgo(20), "COMPLETED", "Ben");
    addBill(nullptr, 10, stampAgo(61), "COMPLETED", "Chitra");
    addBill(nullptr, 10, stampAgo(10), "COMPLETED", "Dev");
    addBill(eve1, 10, stampAgo(3), "COMPLETED", "Eve");  // two customers, one name: one entry
    addBill(eve2, 10, stampAgo(5), "COMPLETED", "Eve");
    // Neither the void bill nor the one with a blank name is counted, so the four values add up to
    // the seven remaining names.
    addBill(nullptr, 10, stampAgo(1), "VOID", "Zed");
    addBill(nullptr, 10, stampAgo(1), "COMPLETED", "");
    // A stamp in another form is still read; one that is no date at all is neither recent nor old.
    std::string isoForm = stampAgo(70);
    // Position 10 is the blank between date and time. At 70 days Gita joins Chitra under At Risk,
    // while Fay's unreadable stamp puts her beside Dev under New Signups.
    isoForm[10] = 'T';
    addBill(nullptr, 10, isoForm, "COMPLETED", "Gita");
    addBill(nullptr, 10, "not a date", "COMPLETED", "Fay");
    EXPECT_EQ(call("getRFMTagCounts", json::array())["result"], json::parse(R"j([
        {"name":"VIP (High Value & Freq)","value":1,"color":"green"},
        {"name":"Regular (Consistent)","value":2,"color":"accent"},
        {"name":"New Signups","value":2,"color":"yellow"},
        {"name":"At Risk (Inactive)","value":2,"color":"red"}])j"));
    // Without bills the answer is an empty list, not four entries with the value 0.
    db().execute("DELETE FROM bills");
    EXPECT_EQ(cu::getRFMTagCounts(core), json::array());
}

}  // namespace
