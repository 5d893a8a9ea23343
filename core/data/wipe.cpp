#include "data/wipe.h"

#include <array>
#include <string>

namespace sv {
namespace {

// Rows that point at others go first, so no moment leaves a child without its parent. The kept
// last sales go before the lines, so removing a line has none to work out again.
constexpr std::array<const char*, 14> kBusinessTables = {
    "product_last_sale", "bill_items", "reward_transactions", "stock_adjustments",
    "po_items",          "bills",      "purchase_orders",     "coupons",
    "expenses",          "audit_log",  "customers",           "products",
    "salesmen",          "suppliers"};

}  // namespace

std::vector<Step> wipeBusinessDataSteps() {
    std::vector<Step> steps;
    std::string names;
    json params = json::array();
    for (const char* table : kBusinessTables) {
        // Table names come from the fixed list above, never from a caller.
        steps.push_back({std::string("DELETE FROM ") + table});
        names += names.empty() ? "?" : ", ?";
        params.push_back(table);
    }
    steps.push_back({"DELETE FROM sqlite_sequence WHERE name IN (" + names + ")", params});
    return steps;
}

void wipeBusinessData(Core& core) {
    core.db().runTransaction(wipeBusinessDataSteps());
}

}  // namespace sv
