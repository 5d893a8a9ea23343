// The expenseService: expenses with their categories, and the monthly budget of each category.
//
// An expense's `category` holds the category's id written as text (as the screen stores it) or
// the category's name; both count as that category everywhere here. Days are text YYYY-MM-DD and
// "today" is the shop's local calendar date from the clock port.
#pragma once

#include <optional>
#include <string>

#include "common/core.h"

namespace sv::expenses {

// Every category as {id, name, limit}, ordered by name.
json getExpenseCategories(Core& core);

// Expense rows, newest day first (then newest row), each with `category` replaced by the
// category's name. Each bound applies only when given; a category of "All" or none lists every
// category, any other (an id as text or a name) lists that category's rows however they were
// stored.
json getExpenses(Core& core, const std::optional<std::string>& from,
                 const std::optional<std::string>& to, const std::optional<std::string>& category);

// Saves one expense and answers {"warning": "..."} when the category's spending for the
// expense's month now exceeds its limit (a `budgets` row for that month overrides the
// category's own limit; a limit of 0 means none), else null. The expense is saved either way.
struct NewExpense {
    double amount = 0;
    std::string category;
    std::string title;        // else the description
    std::string notes;        // else the description
    std::string paymentMode;  // "CASH" when empty
    std::string day;          // local today when empty
    std::string referenceNumber;
};
json addExpense(Core& core, const NewExpense& expense);

double getTodayExpensesTotal(Core& core);
// {"total": sum, "items": today's rows as getExpenses lists them}.
json getExpensesToday(Core& core);
double getExpensesTotalForDate(Core& core, const std::string& day);
// [{category (name), total}] over from <= date <= to, largest total first.
json getExpensesByCategory(Core& core, const std::string& from, const std::string& to);

}  // namespace sv::expenses
