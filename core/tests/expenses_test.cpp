// Expenses: the monthly budget rule of each category, categories kept by id or by name counting
// as one, and "today" as the shop's local calendar date.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "customer_fixture.h"

namespace {

using sv::json;

// 2024-06-10 00:00 UTC.
constexpr std::int64_t kJune10Utc = 1717977600;

// Starts each test with the seeded categories, whose ids some tests write out as literals: RENT is
// 1, SALARY 2, UTILITIES 3, PURCHASE 4, MARKETING 5 and PETTY_CASH 6. A change in the seeding
// order breaks those tests.
class Expenses : public svtest::CustomerDb {
  protected:
    void SetUp() override {
        CustomerDb::SetUp();
        ok("seedExpenseCategories", json::array());
    }
    // Returns the result of an operation that has to succeed, or null if the answer has none. It
    // uses EXPECT because the ASSERT macros only work in functions that return void; the test
    // therefore runs on after a failure.
    json ok(const std::string& op, const json& args) {
        const json e = call(op, args);
        EXPECT_TRUE(e["ok"].get<bool>()) << op << ": " << e.dump();
        return e.value("result", json());
    }
    // The id is returned as text, the form in which an expense keeps its category.
    std::string idOf(const std::string& name) {
        return std::to_string(db().queryOne("SELECT id FROM expense_categories WHERE name = ?",
                                            json::array({name}))["id"]
                                  .get<std::int64_t>());
    }
    // Fields in extra are set last and so replace the three basic ones. The result is null, or a
    // record with the warning if the month went over its limit.
    json add(const std::string& category, double amount, const std::string& date,
             json extra = json::object()) {
        json record = {{"amount", amount}, {"category", category}, {"date", date}};
        for (auto it = extra.begin(); it != extra.end(); ++it) record[it.key()] = it.value();
        return ok("addExpense", json::array({record}));
    }
    // Picks one field from each row and keeps the order, so that comparisons also check the
    // sorting.
    static json column(const json& rows, const char* key) {
        json out = json::array();
        for (const auto& r : rows) out.push_back(r[key]);
        return out;
    }
};

// A warning needs spending above the limit, not just equal to it. A budgets row for the month
// replaces the category's own limit, even when it is 0, which means no limit. The noise case
// matters because 0.1 + 0.2 gives slightly more than 0.3 in binary, yet must not count as over.
TEST_F(Expenses, BudgetWarningOnlyWhenTheMonthGoesOverItsLimit) {
    struct Prior {
        const char* category;  // "#NAME" is the category's id as text
        double amount;
        const char* date;
    };
    // The new expense is always dated June 20, so June is the month that counts. In the case with
    // other months, 49,999 on June 30 plus 1 is exactly 50,000; a single foreign row of 40,000 let
    // into the sum would cause a warning.
    const struct {
        const char* what;
        double rentLimit;
        std::vector<std::pair<std::string, double>> budgets;  // month, RENT's amount
        std::vector<Prior> prior;
        const char* category;
        double amount;
        const char* expected;  // "" for no warning
    } cases[] = {
        {"up to exactly the limit", 50000, {}, {{"#RENT", 45000, "2024-06-02"}}, "#RENT", 5000, ""},
        {"one rupee over",
         50000,
         {},
         {{"#RENT", 50000, "2024-06-02"}},
         "#RENT",
         1,
         "Budget limit for RENT has been exceeded! Spent: ₹50,001 / Limit: ₹50,000"},
        {"this month's budgets row raises the limit",
         50000,
         {{"2024-06", 60000}},
         {{"#RENT", 55000, "2024-06-02"}},
         "#RENT",
         5000,
         ""},
        {"over this month's budgets row",
         50000,
         {{"2024-06", 60000}},
         {{"#RENT", 60000, "2024-06-02"}},
         "#RENT",
         1,
         "Budget limit for RENT has been exceeded! Spent: ₹60,001 / Limit: ₹60,000"},
        {"another month's budgets row does not apply",
         50000,
         {{"2024-05", 60000}, {"2024-07", 60000}},
         {{"#RENT", 50000, "2024-06-02"}},
         "#RENT",
         1,
         "Budget limit for RENT has been exceeded! Spent: ₹50,001 / Limit: ₹50,000"},
        {"a limit of 0 never warns", 0, {}, {{"#RENT", 900000, "2024-06-02"}}, "#RENT", 1, ""},
        {"a budgets row of 0 lifts the limit for its month",
         50000,
         {{"2024-06", 0}},
         {{"#RENT", 50000, "2024-06-02"}},
         "#RENT",
         1,
         ""},
        {"spending kept by name counts",
         50000,
         {},
         {{"RENT", 30000, "2024-06-02"}, {"#RENT", 20000, "2024-06-03"}},
         "#RENT",
         1,
         "Budget limit for RENT has been exceeded! Spent: ₹50,001 / Limit: ₹50,000"},
        {"a new expense by name counts the rows kept by id",
         50000,
         {},
         {{"#RENT", 50000, "2024-06-02"}},
         "RENT",
         1,
         "Budget limit for RENT has been exceeded! Spent: ₹50,001 / Limit: ₹50,000"},
        {"other months and categories do not count",
         50000,
         {},
         {{"#RENT", 40000, "2024-05-31"},
          {"#RENT", 40000, "2024-07-01"},
          {"#SALARY", 40000, "2024-06-05"},
          {"#RENT", 49999, "2024-06-30"}},
         "#RENT",
         1,
         ""},
        {"sums with binary noise at the limit",
         0.3,
         {},
         {{"#RENT", 0.1, "2024-06-02"}},
         "#RENT",
         0.2,
         ""},
        {"an unknown category is saved unchecked",
         50000,
         {},
         {{"Tea", 90000, "2024-06-01"}},
         "Tea",
         1,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so the expenses and budgets of the case before have to go
        // first, or they would add to this month's sum.
        db().execute("DELETE FROM expenses");
        db().execute("DELETE FROM budgets");
        db().execute("UPDATE expense_categories SET monthly_budget_limit = ? WHERE name = 'RENT'",
                     json::array({c.rentLimit}));
        for (const auto& [month, amount] : c.budgets)
            db().execute(
                "INSERT INTO budgets (category, month_year, budgeted_amount) VALUES ('RENT', ?, ?)",
                json::array({month, amount}));
        // Turns "#RENT" into the id of RENT as text and leaves a plain name as it is, so a case
        // can say in which form the category is kept.
        const auto stored = [&](const std::string& category) {
            return category[0] == '#' ? idOf(category.substr(1)) : category;
        };
        // Earlier spending goes through the same operation as the expense under test; a warning it
        // may bring is ignored.
        for (const auto& p : c.prior) add(stored(p.category), p.amount, p.date);

        const json result = add(stored(c.category), c.amount, "2024-06-20");
        if (*c.expected == '\0')
            EXPECT_TRUE(result.is_null()) << result.dump();
        else
            EXPECT_EQ(result, (json{{"warning", c.expected}}));
        // The expense is saved in any case: the warning informs and does not refuse.
        EXPECT_EQ(count("expenses"), static_cast<std::int64_t>(c.prior.size() + 1));
    }
}

// The amounts of the warning come from the amount formatter port, so the web view's display
// currency applies; whole amounts lose their ".00".
class DollarFormatter : public sv::AmountFormatterPort {
  public:
    // Divides by 80, so the amounts differ from the rupee figures in number and not just in sign:
    // 5800 becomes $72.50 and the limit of 5000 becomes $62.50.
    std::string format(double rupees) override {
        char buf[64];
        std::snprintf(buf, sizeof buf, "$%.2f", rupees / 80);
        return buf;
    }
};

// The steps build on one another within June: 4000 stays below the limit of 5000, 1800 more makes
// 5800, and the last 0.6 makes 5800.6.
TEST_F(Expenses, WarningAmountsGoThroughTheAmountFormatter) {
    core.ports().amount = std::make_shared<DollarFormatter>();
    add(idOf("PETTY_CASH"), 4000, "2024-06-01");
    EXPECT_EQ(
        add(idOf("PETTY_CASH"), 1800, "2024-06-02"),
        (json{{"warning",
               "Budget limit for PETTY_CASH has been exceeded! Spent: $72.50 / Limit: $62.50"}}));
    // Back to rupees, which shows that the port is read at each warning. The 5800.6 appears as
    // ₹5,801.
    core.ports().amount = std::make_shared<sv::RupeeFormatter>();
    // Spent amounts are rounded to whole rupees for the text only.
    EXPECT_EQ(add(idOf("PETTY_CASH"), 0.6, "2024-06-03"),
              (json{{"warning",
                     "Budget limit for PETTY_CASH has been exceeded! Spent: ₹5,801 / "
                     "Limit: ₹5,000"}}));
}

// A missing title or missing notes are taken from the description, but values that are given win
// over it. An empty payment mode or date counts as not given and becomes CASH or today, while an
// empty title stays empty. Amounts of zero and below are accepted.
TEST_F(Expenses, AddWritesTheRowWithItsDefaults) {
    const struct {
        json record;
        json row;  // title, payment_mode, date, expense_date, reference_number, notes
    } cases[] = {
        {{{"amount", 250}, {"category", "3"}, {"description", "Electricity Bill"}},
         {"Electricity Bill", "CASH", "2024-06-10", "2024-06-10", "", "Electricity Bill"}},
        {{{"amount", -20.5},
          {"category", 3},
          {"title", "Refund"},
          {"description", "cash back"},
          {"notes", "from vendor"},
          {"payment_mode", "BANK_TRANSFER"},
          {"date", "2024-05-31"},
          {"reference_number", "UTR123"}},
         {"Refund", "BANK_TRANSFER", "2024-05-31", "2024-05-31", "UTR123", "from vendor"}},
        {{{"amount", 0},
          {"category", "UTILITIES"},
          {"title", ""},
          {"payment_mode", ""},
          {"date", ""}},
         {"", "CASH", "2024-06-10", "2024-06-10", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.dump());
        // The query below expects a single row, so the one from the previous case must be gone.
        db().execute("DELETE FROM expenses");
        const json e = call("addExpense", json::array({c.record}));
        EXPECT_TRUE(e["result"].is_null()) << e.dump();
        EXPECT_EQ(e["save"], true);
        const json row = db().queryOne(
            "SELECT title, payment_mode, date, expense_date, reference_number, notes, amount, "
            "category FROM expenses");
        EXPECT_EQ(json::array({row["title"], row["payment_mode"], row["date"], row["expense_date"],
                               row["reference_number"], row["notes"]}),
                  c.row);
        EXPECT_EQ(row["amount"].get<double>(), c.record["amount"].get<double>());
        // A category sent as the number 3 is stored as the text "3"; text is stored as it came.
        EXPECT_EQ(row["category"],
                  c.record["category"].is_number() ? json("3") : c.record["category"]);
    }
}

// A misspelt field is refused by name instead of being dropped, since the caller would otherwise
// believe that its value had been saved.
TEST_F(Expenses, AMalformedExpenseIsRefusedAndNothingIsWritten) {
    const struct {
        json args;
        const char* error;
    } cases[] = {
        {json::array({{{"category", "1"}}}), "The expense's amount must be a number"},
        {json::array({{{"amount", "abc"}, {"category", "1"}}}),
         "The expense's amount must be a number"},
        {json::array({{{"amount", 5}}}), "The expense's category must be text"},
        {json::array({{{"amount", 5}, {"category", "1"}, {"amonut", 6}}}),
         "The expense has no field named amonut"},
        {json::array({json::array({5, "1"})}), "The expense must be one record of named fields"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        EXPECT_EQ(call("addExpense", c.args)["error"], c.error);
    }
    // Checked once after all the cases: not one of them may have left a row.
    EXPECT_EQ(count("expenses"), 0);
}

TEST_F(Expenses, ListsShowTheCategoryNameAndFilterByEitherForm) {
    const std::string rent = idOf("RENT");
    // The ids follow the order of these calls, and the expected lists below name the rows by them.
    add(rent, 100, "2024-06-01");             // 1
    add("RENT", 200, "2024-06-03");           // 2, kept by name
    add("Tea", 30, "2024-06-03");             // 3, no such category
    add(idOf("SALARY"), 400, "2024-05-31");   // 4
    add("3 Phase wiring", 50, "2024-06-02");  // 5, not category 3
    add(rent, 60, "2024-06-03");              // 6

    const json all = ok("getExpenses", json::array());
    // Newest date first and, within a day, the highest id first: 6, 3 and 2 are all of June 3.
    EXPECT_EQ(column(all, "id"), json::array({6, 3, 2, 5, 1, 4}));
    // An id is shown as the category's name, and text that matches no category is shown as it is.
    // SQLite would read "3 Phase wiring" as 3 when casting it to a number, which would wrongly
    // make it UTILITIES.
    EXPECT_EQ(column(all, "category"),
              json::array({"RENT", "Tea", "RENT", "3 Phase wiring", "RENT", "SALARY"}));

    // The arguments are first day, last day and category. Both days are included, null leaves a
    // side open, and "All" does not filter. The id and the name of RENT must find the same three
    // rows, whichever form a row was saved with.
    const struct {
        json args;
        json ids;
    } cases[] = {
        {json::array({"2024-06-01", "2024-06-30"}), json::array({6, 3, 2, 5, 1})},
        {json::array({"2024-06-02", nullptr}), json::array({6, 3, 2, 5})},
        {json::array({nullptr, "2024-06-01"}), json::array({1, 4})},
        {json::array({nullptr, nullptr, "All"}), json::array({6, 3, 2, 5, 1, 4})},
        {json::array({nullptr, nullptr, rent}), json::array({6, 2, 1})},
        {json::array({nullptr, nullptr, "RENT"}), json::array({6, 2, 1})},
        {json::array({"2024-06-02", "2024-06-30", "RENT"}), json::array({6, 2})},
        {json::array({nullptr, nullptr, "Tea"}), json::array({3})},
        {json::array({nullptr, nullptr, "3"}), json::array()},  // UTILITIES has none
        {json::array({nullptr, nullptr, "Nothing"}), json::array()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        EXPECT_EQ(column(ok("getExpenses", c.args), "id"), c.ids);
    }

    // The rows of RENT kept by id and by name are added together, 100 + 200 + 60 = 360. The
    // largest total comes first.
    EXPECT_EQ(ok("getExpensesByCategory", json::array({"2024-06-01", "2024-06-30"})),
              json::parse(R"([{"category":"RENT","total":360.0},
                  {"category":"3 Phase wiring","total":50.0},{"category":"Tea","total":30.0}])"));
    EXPECT_EQ(ok("getExpensesByCategory", json::array({"2024-05-01", "2024-05-31"})),
              json::parse(R"([{"category":"SALARY","total":400.0}])"));
    // 200 + 30 + 60 on June 3, over all categories.
    EXPECT_EQ(ok("getExpensesTotalForDate", json::array({"2024-06-03"})), 290.0);
    // A day without expenses gives 0 and not null.
    EXPECT_EQ(ok("getExpensesTotalForDate", json::array({"2024-06-04"})), 0.0);
}

// The order is by name, so the ids come out mixed. A limit of 0 is listed as 0 like any other.
TEST_F(Expenses, CategoriesAreListedByNameWithTheirMonthlyLimit) {
    db().execute("UPDATE expense_categories SET monthly_budget_limit = 0 WHERE name = 'MARKETING'");
    EXPECT_EQ(ok("getExpenseCategories", json::array()), json::parse(R"([
        {"id":5,"name":"MARKETING","limit":0.0},{"id":6,"name":"PETTY_CASH","limit":5000.0},
        {"id":4,"name":"PURCHASE","limit":300000.0},{"id":1,"name":"RENT","limit":50000.0},
        {"id":2,"name":"SALARY","limit":150000.0},{"id":3,"name":"UTILITIES","limit":10000.0}])"));
}

// The two times lie on either side of midnight UTC, but on the same local day. At 00:10 local time
// a date taken from UTC would be one day behind; at 05:40 both agree.
TEST_F(Expenses, TodayIsTheLocalCalendarDate) {
    const struct {
        const char* local;
        std::int64_t now;
        const char* today;
    } cases[] = {
        // 18:40 UTC on June 9: the UTC date is still the 9th.
        {"00:10", kJune10Utc - 5 * 3600 - 20 * 60, "2024-06-10"},
        {"05:40", kJune10Utc + 10 * 60, "2024-06-10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        db().execute("DELETE FROM expenses");
        // The clock has to be set before the expenses are added, because the one with an empty
        // date gets its date from it.
        setNow(c.now);
        add(idOf("RENT"), 100, "2024-06-09");
        add(idOf("RENT"), 40, "");
        add("Tea", 2.5, "2024-06-10");
        // Yesterday's 100 and tomorrow's 7 stay out of the total, which is 40 + 2.5 = 42.5.
        add("Tea", 7, "2024-06-11");

        EXPECT_EQ(db().queryOne("SELECT date FROM expenses WHERE amount = 40")["date"], c.today);
        EXPECT_EQ(ok("getTodayExpensesTotal", json::array()), 42.5);
        const json today = ok("getExpensesToday", json::array());
        EXPECT_EQ(today["total"], 42.5);
        // Both rows have the same date, so the one added later comes first.
        EXPECT_EQ(column(today["items"], "category"), json::array({"Tea", "RENT"}));
        EXPECT_EQ(column(today["items"], "date"), json::array({c.today, c.today}));
    }
}

}  // namespace
