// The expenseService's operations, with the argument order of the typed wrappers in
// ui/src/expenses.
#include "api/operations.h"

#include "common/numbers.h"
#include "expenses/expense_service.h"

namespace sv {
namespace {

// Turns the first argument, an object, into the record addExpense takes, settling the fallbacks
// between its text fields.
expenses::NewExpense newExpense(const json& args) {
    const Fields f(args, 0, "expense",
                   {"amount", "category", "title", "description", "notes", "payment_mode", "date",
                    "reference_number"});
    expenses::NewExpense x;
    x.amount = f.number("amount");
    // The screen keeps the category's id as text; an id given as a number is the same category.
    x.category = f.at("category").is_number() ? numberText(f.at("category")) : f.text("category");
    // The description fills whichever of title and notes is empty. With title "Tea" and
    // description "for staff", the notes become "for staff"; with neither given, both hold the
    // description.
    const std::string description = f.text("description", "");
    x.title = f.text("title", "");
    if (x.title.empty()) x.title = description;
    x.notes = f.text("notes", "");
    if (x.notes.empty()) x.notes = description;
    // Mode and day stay empty when not given: addExpense then puts in "CASH" and the shop's local
    // day.
    x.paymentMode = f.text("payment_mode", "");
    x.day = f.text("date", "");
    x.referenceNumber = f.text("reference_number", "");
    return x;
}

}  // namespace

// Binds operation names to the service functions. Arguments are read by position, so their order
// here must match the callers'.
void registerExpenseOperations(Registry& r) {
    r.add("getExpenseCategories",
          [](Core& s, const json&) { return expenses::getExpenseCategories(s); });
    // From, to and category in that order; one left out sets no filter.
    r.add("getExpenses", [](Core& s, const json& a) {
        return expenses::getExpenses(s, argOptionalString(a, 0), argOptionalString(a, 1),
                                     argOptionalString(a, 2));
    });
    r.add("addExpense",
          [](Core& s, const json& a) { return expenses::addExpense(s, newExpense(a)); });
    // The service answers a plain double, wrapped here because handlers return json.
    r.add("getTodayExpensesTotal",
          [](Core& s, const json&) { return json(expenses::getTodayExpensesTotal(s)); });
    r.add("getExpensesToday", [](Core& s, const json&) { return expenses::getExpensesToday(s); });
    r.add("getExpensesTotalForDate", [](Core& s, const json& a) {
        return json(expenses::getExpensesTotalForDate(s, argString(a, 0)));
    });
    r.add("getExpensesByCategory", [](Core& s, const json& a) {
        return expenses::getExpensesByCategory(s, argString(a, 0), argString(a, 1));
    });
}

}  // namespace sv
