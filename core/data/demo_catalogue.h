// The fixed lists the demo store is drawn from: trades, brands, items, people, places, expenses.
#pragma once

#include <array>
#include <vector>

namespace sv::demo {

struct Trade {
    const char* category;
    std::array<const char*, 4> subCategories;
    const char* hsnCode;
    std::vector<double> gstRates;
    int priceFrom;
    int priceTo;
    double costShareFrom;
    double costShareTo;
    std::array<const char*, 8> brands;
    std::array<const char*, 20> items;
};

struct City {
    const char* name;
    const char* state;
};

struct ExpenseTemplate {
    const char* category;
    double monthlyBudget;
    int amountFrom;
    int amountTo;
    int entriesFrom;
    int entriesTo;
    std::vector<const char*> titles;
};

const std::vector<Trade>& trades();
const std::array<const char*, 15>& supplierNames();
const std::array<const char*, 40>& firstNames();
const std::array<const char*, 20>& surnames();
const std::array<City, 12>& cities();
// States of walk-in buyers from outside Karnataka.
const std::array<const char*, 6>& otherStates();
const std::vector<ExpenseTemplate>& expenseTemplates();

}  // namespace sv::demo
