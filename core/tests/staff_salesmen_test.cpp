// The salesmen service: records with their PIN kept as a verifier, and today's figures by the
// shop's local date with voided bills left out.
#include <string>

#include "access/pin_verifier.h"
#include "customer_fixture.h"

namespace {

using sv::json;

// Calls the salesmen operations by name and checks both what they answer and what they store.
// Tests add salesmen through the service, then read the rows back through its lists or, for the
// PIN, straight from the table. Bills are inserted directly, which lets a test choose the time,
// rate and status that the figures for today depend on. Those figures follow the fixture's clock,
// so moving it changes which bills count.
class Salesmen : public svtest::CustomerDb {
  protected:
    // Uses EXPECT because googletest's ASSERT macros need a function that returns void. The test
    // therefore goes on after a failure, with null if the answer holds no result.
    json ok(const std::string& op, const json& args) {
        const json e = call(op, args);
        EXPECT_TRUE(e["ok"].get<bool>()) << op << ": " << e.dump();
        return e.value("result", json());
    }
    // Keys in extra replace the defaults or add to them. The id comes from the connection's last
    // insert, so it is right only while the salesman's row is the last one addSalesman inserts.
    std::int64_t add(const std::string& name, json extra = json::object()) {
        json record = {{"name", name},
                       {"phone", "98450"},
                       {"base_salary", 15000},
                       {"default_commission_pct", 2}};
        for (auto it = extra.begin(); it != extra.end(); ++it) record[it.key()] = it.value();
        ok("addSalesman", json::array({record}));
        return db().lastInsertRowid();
    }
    // Reads the table itself, because the service's lists leave the PIN out.
    std::string storedPin(std::int64_t id) {
        return db().queryOne("SELECT pin FROM salesmen WHERE id = ?", json::array({id}))["pin"];
    }
    // Numbers the bill from the current row count, so numbers stay distinct as long as a test
    // deletes no bills. createdAt is UTC text.
    void addBill(json salesmanId, double net, double pct, const std::string& createdAt,
                 const std::string& status = "COMPLETED") {
        db().execute(
            "INSERT INTO bills (bill_number, salesman_id, net_amount, commission_pct, status, "
            "created_at) VALUES ('B' || (SELECT COUNT(*) + 1 FROM bills), ?, ?, ?, ?, ?)",
            json::array({salesmanId, net, pct, status, createdAt}));
    }
    // Looks for the key, not its value, so a pin returned as null or empty would be caught too.
    static bool hasPin(const json& rows) {
        for (const auto& r : rows)
            if (r.contains("pin")) return true;
        return false;
    }
};

TEST_F(Salesmen, AddKeepsAVerifierAndNeverReturnsThePin) {
    const std::int64_t ravi =
        add("Ravi", {{"pin", "4821"}, {"daily_allocation_pct", 1}, {"custom_order_pct", 4.5}});
    const std::int64_t anil = add("Anil");  // the PIN is drawn
    const std::string raviPin = storedPin(ravi);
    EXPECT_NE(raviPin, "4821");
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(raviPin.rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_TRUE(sv::pinMatches(core.crypto(), "4821", raviPin));
    // A drawn PIN is not known to the test, so only the form of what was stored can be checked.
    EXPECT_EQ(storedPin(anil).rfind("pbkdf2-sha256$", 0), 0u);

    const json active = ok("getActiveSalesmen", json::array());
    ASSERT_EQ(active.size(), 2u);
    EXPECT_FALSE(hasPin(active));
    // Anil was added second but comes first: the list is sorted by name.
    EXPECT_EQ(active[0]["name"], "Anil");
    // Compares the whole record, so an extra key would fail as well. The percentages that were not
    // given come back as 0, and created_at is copied from the answer because its value is not
    // under test here.
    EXPECT_EQ(active[1], json::parse(R"({"id":1,"name":"Ravi","phone":"98450",
        "base_salary":15000.0,"default_commission_pct":2.0,"daily_allocation_pct":1.0,
        "weekly_allocation_pct":0.0,"monthly_allocation_pct":0.0,"yearly_allocation_pct":0.0,
        "custom_order_pct":4.5,"is_active":1,"created_at":)" +
                                     active[1]["created_at"].dump() + "}"));
    EXPECT_FALSE(hasPin(ok("getSalesmenTodayStats", json::array())));
    // The PIN is not in the log either.
    for (const auto& l : core.log->lines) EXPECT_EQ(l.text.find("4821"), std::string::npos);
}

TEST_F(Salesmen, APinMustBeFourDigits) {
    // The number 1234 has four digits but is not text, and an empty string is refused instead of
    // being taken as no PIN given.
    for (const json& pin : {json("123"), json("12a4"), json(1234), json("")}) {
        SCOPED_TRACE(pin.dump());
        const json e = call("addSalesman", json::array({{{"name", "X"}, {"pin", pin}}}));
        EXPECT_EQ(e["error"], "PIN must be exactly 4 digits");
    }
    EXPECT_EQ(count("salesmen"), 0);
}

TEST_F(Salesmen, UpdateWritesOnlyKnownKeys) {
    const std::int64_t id = add("Ravi", {{"pin", "4821"}, {"weekly_allocation_pct", 3}});
    core.takeSaveRequest();
    // No known key: nothing written, no save asked for.
    const json none = call("updateSalesman", json::array({id, {{"role", "ADMIN"}}}));
    EXPECT_EQ(none["save"], false);

    // Mixes known keys with two that must be ignored: id, which would otherwise move the row to
    // 99, and pin_plain, which would otherwise carry the PIN in the clear.
    ok("updateSalesman", json::array({id,
                                      {{"phone", "9845012345"},
                                       {"default_commission_pct", 3.5},
                                       {"pin", "7305"},
                                       {"id", 99},
                                       {"pin_plain", "7305"}}}));
    const json row = db().queryOne("SELECT * FROM salesmen WHERE id = ?", json::array({id}));
    EXPECT_EQ(row["id"], id);
    EXPECT_EQ(row["name"], "Ravi");
    EXPECT_EQ(row["phone"], "9845012345");
    EXPECT_EQ(row["default_commission_pct"], 3.5);
    EXPECT_EQ(row["weekly_allocation_pct"], 3.0);  // untouched
    EXPECT_TRUE(sv::pinMatches(core.crypto(), "7305", row["pin"]));
    EXPECT_FALSE(sv::pinMatches(core.crypto(), "4821", row["pin"]));

    // The third character is the letter O, not a zero.
    EXPECT_EQ(call("updateSalesman", json::array({id, {{"pin", "73O5"}}}))["error"],
              "PIN must be exactly 4 digits");
}

TEST_F(Salesmen, DeactivatedSalesmenLeaveBothLists) {
    const std::int64_t ravi = add("Ravi");
    add("Anil");
    ok("deactivateSalesman", json::array({ravi}));
    EXPECT_EQ(ok("getActiveSalesmen", json::array()).size(), 1u);
    const json stats = ok("getSalesmenTodayStats", json::array());
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0]["name"], "Anil");
    // The row stays for the old bills' attribution.
    EXPECT_EQ(count("salesmen"), 2);
}

TEST_F(Salesmen, TodayIsTheLocalDateAndVoidedBillsAreLeftOut) {
    // Now: 2024-06-10 11:43:20 in Kolkata (06:13:20 UTC).
    const std::int64_t ravi = add("Ravi");
    const std::int64_t anil = add("Anil");
    const std::int64_t zed = add("Zed");
    struct Bill {
        std::int64_t salesman;
        double net, pct;
        const char* createdAt;  // UTC
        const char* status;
    };
    // Kolkata is 5:30 ahead of UTC, so the local 10th runs from 18:30 UTC on the 9th to 18:30 UTC
    // on the 10th. Counting by UTC date would lose the 2500 bill.
    for (const Bill& b : {
             Bill{ravi, 1000, 2, "2024-06-10 04:00:00", "COMPLETED"},
             Bill{ravi, 2500, 3, "2024-06-09 19:00:00", "COMPLETED"},  // 00:30 local today
             Bill{ravi, 7000, 5, "2024-06-10 05:00:00", "VOID"},       // voided
             Bill{ravi, 400, 10, "2024-06-09 18:00:00", "COMPLETED"},  // 23:30 local yesterday
             Bill{anil, 4000, 1, "2024-06-10 06:00:00", "COMPLETED"},
         })
        addBill(b.salesman, b.net, b.pct, b.createdAt, b.status);
    const json stats = ok("getSalesmenTodayStats", json::array());
    ASSERT_EQ(stats.size(), 3u);
    struct Want {
        const char* name;
        double sales, bills, commission;
    };
    // Commission is added up bill by bill at each bill's own rate: Ravi gets 1000 × 2% + 2500 × 3%
    // = 20 + 75 = 95. Zed has no bills but still gets a row, with zeros.
    const Want want[] = {{"Anil", 4000, 1, 40}, {"Ravi", 3500, 2, 95}, {"Zed", 0, 0, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(stats[i]["name"], want[i].name);
        EXPECT_EQ(stats[i]["today_sales"].get<double>(), want[i].sales);
        EXPECT_EQ(stats[i]["today_bills"].get<double>(), want[i].bills);
        EXPECT_EQ(stats[i]["today_commission"].get<double>(), want[i].commission);
    }
    (void)zed;

    // A new rate changes no bill already made.
    ok("updateSalesman", json::array({ravi, {{"default_commission_pct", 10}}}));
    // Ravi is at index 1 by name. Using the salesman's new rate would give 3500 × 10% = 350
    // instead.
    EXPECT_EQ(ok("getSalesmenTodayStats", json::array())[1]["today_commission"], 95.0);

    // 20:00 UTC is already the 11th in Kolkata: nothing of the 10th counts.
    setNow(kNow + 13 * 3600 + 46 * 60 + 40);
    for (const auto& row : ok("getSalesmenTodayStats", json::array()))
        EXPECT_EQ(row["today_bills"], 0);
}

}  // namespace
