// Settings, expense categories and the audit row, directly and through the operation registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/registry.h"
#include "data/audit.h"
#include "data/open.h"
#include "data/schema.h"
#include "data/settings.h"
#include "test_support.h"

namespace {

using sv::json;

// Fixture with a freshly created database, used both by direct calls on core and by calls through
// the operation registry. Creation itself may write and log, so SetUp clears the save request and
// the log lines last; a test then sees only what its own calls caused.
class DataOperations : public ::testing::Test {
  protected:
    void SetUp() override {
        sv::createDatabase(core, false);
        core.takeSaveRequest();
        core.log->lines.clear();
    }
    sv::Database& db() { return core.db(); }
    // Arguments go in and the envelope comes out as JSON text, the same form that an outside
    // caller uses. The answer is parsed here so that tests can look at single fields.
    json call(const std::string& name, const std::string& args) {
        return json::parse(sv::operations().call(core, name, args));
    }

    svtest::Core core;
};

TEST_F(DataOperations, StoreNameNormalisation) {
    // The name is trimmed, including the Unicode blanks, and gets the prefix ZNT unless it already
    // starts with it. The prefix counts in any letter case but needs a blank and more text after
    // it, so ZNTShop and ZNT alone both get another one. Blanks inside the name stay, and a blank
    // name becomes just ZNT.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"ZNT Corner Shop", "ZNT Corner Shop"},
        {"Corner Shop", "ZNT Corner Shop"},
        {"Znt", "ZNT Znt"},
        {"  ", "ZNT"},
        {"", "ZNT"},
        {"znt Main Street Stores", "znt Main Street Stores"},
        {"  Main Street Stores \t", "ZNT Main Street Stores"},
        {"\xC2\xA0Main Street Stores\xE3\x80\x80", "ZNT Main Street Stores"},  // NBSP, ideographic
        {"ZNTShop", "ZNT ZNTShop"},
        {"  zNt  Bazaar ", "zNt  Bazaar"},
        {"ZNT", "ZNT ZNT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed: [") + c.typed + "]");
        // The call returns the text as stored, so a caller can show the changed name without
        // reading it back. The query that follows checks that the table agrees.
        EXPECT_EQ(sv::setSetting(core, "store_name", c.typed), c.stored);
        EXPECT_EQ(db().queryOne("SELECT value FROM settings WHERE key = 'store_name'")["value"],
                  c.stored);
        EXPECT_TRUE(core.takeSaveRequest());
    }
}

TEST_F(DataOperations, OtherKeysAreStoredAsGiven) {
    // Only the store name is tidied: here the blanks on both sides are kept.
    EXPECT_EQ(sv::setSetting(core, "daily_report_time", " 21:30 "), " 21:30 ");
    EXPECT_EQ(sv::setSetting(core, "label_width", "62"), "62");
    EXPECT_EQ(sv::setSetting(core, "label_width", "70"), "70");  // the later write wins
    const json row =
        db().queryOne("SELECT value, updated_at FROM settings WHERE key = 'label_width'");
    EXPECT_EQ(row["value"], "70");
    EXPECT_TRUE(row["updated_at"].is_string());
    const json all = sv::getSettings(core);
    // Asserted because row 8 is read below. The count and the two fixed positions depend on the
    // settings that a new database starts with, so one more default there changes these numbers.
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[0], json::parse(R"({"key":"store_name","value":"ZNT Storvane"})"));
    EXPECT_EQ(all[8], json::parse(R"({"key":"label_width","value":"70"})"));
}

TEST_F(DataOperations, ExpenseCategoriesAreSeededOnceIntoAnEmptyTable) {
    sv::seedExpenseCategories(core);
    EXPECT_TRUE(core.takeSaveRequest());
    EXPECT_EQ(core.lines(),
              std::vector<std::string>{"🌱 Seeding operational expense categories..."});
    // Sorting by id makes the order of insertion part of the check, along with names and limits.
    EXPECT_EQ(db().query("SELECT name, monthly_budget_limit FROM expense_categories ORDER BY id"),
              json::parse(R"([
        {"name":"RENT","monthly_budget_limit":50000.0},
        {"name":"SALARY","monthly_budget_limit":150000.0},
        {"name":"UTILITIES","monthly_budget_limit":10000.0},
        {"name":"PURCHASE","monthly_budget_limit":300000.0},
        {"name":"MARKETING","monthly_budget_limit":20000.0},
        {"name":"PETTY_CASH","monthly_budget_limit":5000.0}])"));

    // Deleted down to one: the next start adds none.
    db().execute("DELETE FROM expense_categories WHERE name != 'RENT'");
    // The first seeding left a log line and the deletion a save request; both must go before the
    // second seeding can be seen to do nothing.
    core.takeSaveRequest();
    core.log->lines.clear();
    sv::seedExpenseCategories(core);
    // One remaining row is enough to stop the seeding. Categories that the user deleted therefore
    // do not come back at the next start.
    EXPECT_FALSE(core.takeSaveRequest());
    EXPECT_TRUE(core.lines().empty());
    EXPECT_EQ(db().query("SELECT name FROM expense_categories"),
              json::parse(R"([{"name":"RENT"}])"));
}

TEST_F(DataOperations, AuditRowsHoldTheUserIdAsText) {
    const struct {
        // The id may arrive as a number or as text. A real number without a fraction is stored
        // like a whole one, 3.0 as "3", while 2.5 keeps its fraction.
        json userId;
        const char* details;
        const char* storedId;
    } cases[] = {
        {7, "BILL-00001 ₹525.00", "7"},
        {"12", "", "12"},
        {3.0, "", "3"},
        {2.5, "", "2.5"},
    };
    for (const auto& c : cases) sv::writeAudit(core, c.userId, "CREATE_BILL", c.details);
    EXPECT_TRUE(core.takeSaveRequest());
    const json rows = db().query("SELECT user_id, action, details FROM audit_log ORDER BY id");
    // The loop uses the row index to look up the case, so a different number of rows has to end
    // the test here.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]["user_id"], cases[i].storedId);
        EXPECT_EQ(rows[i]["action"], "CREATE_BILL");
        EXPECT_EQ(rows[i]["details"], cases[i].details);
    }
}

// The registry boundary: what the interface's client receives.
TEST_F(DataOperations, BoundaryEnvelopes) {
    // The cases share one database and depend on their order. The first seeding fills the table,
    // so the second has nothing to save; the first Ravi is stored, so the second breaks the unique
    // name. An empty argument text works like an empty list, and a PIN sent as a number is refused
    // even with four digits.
    const struct {
        const char* operation;
        const char* args;
        // Null means that the answer is not compared in the loop; the settings are checked
        // afterwards.
        const char* envelope;
    } cases[] = {
        {"setSetting", R"(["store_name", " Corner Shop "])",
         R"({"ok":true,"result":"ZNT Corner Shop","save":true})"},
        {"getSettings", "[]", nullptr},
        {"writeAudit", R"([5, "CREATE_BILL"])", R"({"ok":true,"result":null,"save":true})"},
        {"seedExpenseCategories", "[]", R"({"ok":true,"result":null,"save":true})"},
        {"seedExpenseCategories", "", R"({"ok":true,"result":null,"save":false})"},
        {"createUser", R"(["Ravi", "2468", "CASHIER"])",
         R"({"ok":true,"result":null,"save":true})"},
        {"createUser", R"(["Ravi", "1357", "ADMIN"])",
         R"({"ok":false,"error":"UNIQUE constraint failed: users.username","save":false})"},
        {"createUser", R"(["Meena", "12a4", "ADMIN"])",
         R"({"ok":false,"error":"PIN must be exactly 4 digits","save":false})"},
        {"createUser", R"(["Meena", "12345", "ADMIN"])",
         R"({"ok":false,"error":"PIN must be exactly 4 digits","save":false})"},
        {"createUser", R"(["Meena", 1234, "ADMIN"])",
         R"({"ok":false,"error":"PIN must be exactly 4 digits","save":false})"},
        {"setSetting", R"(["store_name"])",
         R"({"ok":false,"error":"Argument 2 must be text","save":false})"},
        {"noSuchOperation", "[]",
         R"({"ok":false,"error":"Unknown operation: noSuchOperation","save":false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.args);
        const std::string answer = sv::operations().call(core, c.operation, c.args);
        if (c.envelope) {
            // Compares the raw text, so the order of the keys in the envelope is fixed as well.
            EXPECT_EQ(answer, c.envelope);
        }
    }

    const json settings = call("getSettings", "[]");
    ASSERT_TRUE(settings["ok"]);
    bool found = false;
    for (const auto& row : settings["result"])
        if (row["key"] == "store_name") {
            EXPECT_EQ(row, json::parse(R"({"key":"store_name","value":"ZNT Corner Shop"})"));
            found = true;
        }
    // Without this the loop above would also pass when no store_name row exists.
    EXPECT_TRUE(found);
    // The audit call gave the number 5 and no details; they are stored as the text "5" and empty
    // text.
    EXPECT_EQ(db().queryOne("SELECT user_id, details FROM audit_log WHERE action = 'CREATE_BILL'"),
              json::parse(R"({"user_id":"5","details":""})"));

    // listUsers: SUPERADMIN, then CASHIER, then ADMIN (role descending as text), never the PIN.
    const json users = call("listUsers", "[]");
    ASSERT_TRUE(users["ok"]);
    std::vector<std::string> order;
    for (const auto& u : users["result"]) {
        order.push_back(u["username"].get<std::string>());
        EXPECT_FALSE(u.contains("pin"));
        EXPECT_EQ(u.size(), 4u);
    }
    // Only one createUser call succeeded, so the other three users came with the new database. The
    // two between Owner and Admin are not compared by name.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], "Owner");
    EXPECT_EQ(order[3], "Admin");
    const json ravi = db().queryOne(
        "SELECT pin, role, needs_pin_reset, totp_enrolled FROM users WHERE username = 'Ravi'");
    // The PIN is still the one from the first createUser call: the refused second call with 1357
    // did not replace it.
    EXPECT_TRUE(sv::pinMatches(core.crypto(), "2468", ravi["pin"]));
    EXPECT_EQ(ravi["role"], "CASHIER");
    EXPECT_EQ(ravi["needs_pin_reset"], 0);
    EXPECT_EQ(ravi["totp_enrolled"], 0);
}

// The list the interface's table is compared with: every name it gives is one the registry
// runs, once each, in order; an unknown name is not among them.
TEST(DataOperationsClosed, ListOperationsNamesWhatTheRegistryRuns) {
    svtest::Core core;
    const json listed = json::parse(sv::operations().call(core, "listOperations", "[]"))["result"];
    ASSERT_TRUE(listed.is_array());
    std::vector<std::string> names;
    for (const auto& n : listed) names.push_back(n.get<std::string>());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Looks only at neighbours, which is enough to find every duplicate because the list is
    // sorted.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    for (const char* expected : {"createBill", "listOperations", "makeInitialPins"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(sv::operations().has(name));
        // Runs each listed operation without arguments on a core whose database was never opened.
        // Failing is fine here; only the unknown operation message would show that a listed name
        // has nothing behind it.
        const json answer = json::parse(sv::operations().call(core, name, "[]"));
        EXPECT_NE(answer.value("error", ""), "Unknown operation: " + name);
    }
    EXPECT_FALSE(sv::operations().has("noSuchOperation"));
}

TEST(DataOperationsClosed, BeforeOpenTheBoundaryAnswersTheNotInitializedError) {
    svtest::Core core;
    // Covers operations that read and one that writes. The error must arrive as an ordinary
    // envelope, not as an exception, and must not ask for a save.
    for (const char* op : {"getSettings", "seedExpenseCategories", "listUsers"}) {
        SCOPED_TRACE(op);
        EXPECT_EQ(
            sv::operations().call(core, op, "[]"),
            R"({"ok":false,"error":"Database not initialized. Call initDatabase() first.","save":false})");
    }
}

}  // namespace
