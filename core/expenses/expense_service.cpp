/*
 * Stores expenses, lists and totals them, and warns when a category's month goes over budget. A
 * category may be stored as its id's text or as its name, so the listing, the grouping and the
 * budget sum each match both forms. addExpense inserts first and checks the budget afterwards, so
 * its sum already holds the new row. Day filters compare text, which sorts correctly because days
 * are YYYY-MM-DD.
 */
#include "expenses/expense_service.h"

#include "common/money.h"
#include "common/stamps.h"

namespace sv::expenses {
namespace {

// Each row's category by id (stored as the id's text) and by name. The id join reads the number
// back and compares the text too, so "3 Phase wiring" is never category 3 and the key still serves.
constexpr const char* kFromExpenses =
    " FROM expenses e"
    " LEFT JOIN expense_categories ci"
    "   ON ci.id = CAST(e.category AS INTEGER) AND CAST(ci.id AS TEXT) = e.category"
    " LEFT JOIN expense_categories cn ON cn.name = e.category";

// The category a caller names by its id's text or by its name; null when none.
constexpr const char* kCategoryOf =
    "(SELECT id FROM expense_categories WHERE CAST(id AS TEXT) = ?3"
    " UNION ALL SELECT id FROM expense_categories WHERE name = ?3 LIMIT 1)";

// A missing row or a NULL total counts as 0, so callers get a plain number.
double totalOf(const json& row) {
    return row.is_null() || row["total"].is_null() ? 0 : row["total"].get<double>();
}

}  // namespace

json getExpenseCategories(Core& core) {
    return core.db().query(
        "SELECT id, name, monthly_budget_limit AS \"limit\" FROM expense_categories ORDER BY name");
}

json getExpenses(Core& core, const std::optional<std::string>& from,
                 const std::optional<std::string>& to, const std::optional<std::string>& category) {
    const bool anyCategory = !category || category->empty() || *category == "All";
    // With a category given, a row matches by its stored text or by the id that text resolves to.
    // The plain text test is what finds rows whose category has no row in `expense_categories`,
    // since their joined ids are NULL and equal nothing.
    const std::string sql =
        std::string(
            "SELECT e.id, e.title, e.amount, COALESCE(ci.name, e.category) AS category,"
            " e.payment_mode, e.date, e.expense_date, e.reference_number, e.notes, e.description,"
            " e.created_at") +
        kFromExpenses + " WHERE (?1 IS NULL OR e.date >= ?1) AND (?2 IS NULL OR e.date <= ?2)" +
        (anyCategory ? std::string()
                     : std::string(" AND (e.category = ?3 OR COALESCE(ci.id, cn.id) = ") +
                           kCategoryOf + ")") +
        " ORDER BY e.date DESC, e.id DESC";
    json params = json::array({from ? json(*from) : json(nullptr), to ? json(*to) : json(nullptr)});
    // ?3 appears in the SQL only when a category filter does, so the parameter is added under the
    // same condition.
    if (!anyCategory) params.push_back(*category);
    return core.db().query(sql, params);
}

json addExpense(Core& core, const NewExpense& x) {
    const std::string day = x.day.empty() ? localToday(core) : x.day;
    const std::string mode = x.paymentMode.empty() ? "CASH" : x.paymentMode;
    Database& db = core.db();
    // The day goes into both `date` and `expense_date`: getExpensesTotalForDate filters on the
    // second, the other queries here on the first. Writing only one would make the totals
    // disagree.
    db.execute(
        "INSERT INTO expenses (title, amount, category, payment_mode, date, expense_date, "
        "reference_number, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        json::array({x.title, x.amount, x.category, mode, day, day, x.referenceNumber, x.notes}));

    // An id match sorts before a name match, so "3" means category 3 even if another category is
    // named "3". Text that matches neither has no budget, and the answer is null.
    const json cat = db.queryOne(
        "SELECT id, name, monthly_budget_limit AS lim FROM expense_categories"
        " WHERE CAST(id AS TEXT) = ?1 OR name = ?1 ORDER BY CAST(id AS TEXT) = ?1 DESC LIMIT 1",
        json::array({x.category}));
    if (cat.is_null()) return nullptr;

    // The first seven characters of YYYY-MM-DD are YYYY-MM, the form compared with `month_year`.
    const std::string month = day.substr(0, 7);
    const std::string name = cat["name"].get<std::string>();
    // The newest `budgets` row with an amount wins. An amount of 0 still replaces the category's
    // own limit, which turns the warning off for that month.
    const json override = db.queryOne(
        "SELECT budgeted_amount AS lim FROM budgets WHERE category = ? AND month_year = ? AND "
        "budgeted_amount IS NOT NULL ORDER BY id DESC LIMIT 1",
        json::array({name, month}));
    const json& limitValue = override.is_null() ? cat["lim"] : override["lim"];
    const double limit = limitValue.is_number() ? limitValue.get<double>() : 0;
    if (limit <= 0) return nullptr;

    // Adds up rows stored under the id and under the name. The CAST gives the numeric id the text
    // form in which expenses hold it.
    const json spentRow = db.queryOne(
        "SELECT TOTAL(amount) AS total FROM expenses"
        " WHERE category IN (CAST(? AS TEXT), ?) AND substr(date, 1, 7) = ?",
        json::array({cat["id"], name, month}));
    const double spent = totalOf(spentRow);
    // Compared in paise: stored sums carry binary noise, and at the limit is not over it.
    if (toPaise(spent) <= toPaise(limit)) return nullptr;
    return json{{"warning", "Budget limit for " + name +
                                " has been exceeded! Spent: " + wholeAmount(core, spent) +
                                " / Limit: " + wholeAmount(core, limit)}};
}

// TOTAL gives 0.0 over no rows where SUM would give NULL, so a day without expenses answers 0.
double getTodayExpensesTotal(Core& core) {
    return totalOf(core.db().queryOne("SELECT TOTAL(amount) AS total FROM expenses WHERE date = ?",
                                      json::array({localToday(core)})));
}

json getExpensesToday(Core& core) {
    // The clock is read once, so both bounds are the same day even around midnight.
    const std::string today = localToday(core);
    json items = getExpenses(core, today, today, std::nullopt);
    // Summed from the rows being returned, so the total and the list cannot disagree. An amount
    // that is not a number stays listed but adds nothing.
    double total = 0;
    for (const auto& row : items)
        if (row["amount"].is_number()) total += row["amount"].get<double>();
    return json{{"total", total}, {"items", std::move(items)}};
}

double getExpensesTotalForDate(Core& core, const std::string& day) {
    return totalOf(core.db().queryOne(
        "SELECT TOTAL(amount) AS total FROM expenses WHERE expense_date = ?", json::array({day})));
}

// If category 3 is named "Rent", rows stored as "3" and as "Rent" add up under "Rent". Text that
// matches no category forms its own group. Both bounds are inclusive.
json getExpensesByCategory(Core& core, const std::string& from, const std::string& to) {
    // Grouped by the category's name, so rows stored by id and by name make one figure.
    return core.db().query(std::string("SELECT COALESCE(ci.name, e.category) AS category,"
                                       " TOTAL(e.amount) AS total") +
                               kFromExpenses +
                               " WHERE e.date >= ? AND e.date <= ?"
                               " GROUP BY 1 ORDER BY total DESC, category",
                           json::array({from, to}));
}

}  // namespace sv::expenses
