#include "data/wipe.h"

#include <array>
#include <string>

#include "data/audit.h"

namespace sv {
namespace {

// Rows that point at others go first, so no moment leaves a child without its parent. The kept
// last sales go before the lines, so removing a line has none to work out again.
constexpr std::array<const char*, 13> kBusinessTables = {
    "product_last_sale", "bill_items", "reward_transactions",
    "stock_adjustments", "po_items",   "bills",
    "purchase_orders",   "coupons",    "expenses",
    "customers",         "products",   "salesmen",
    "suppliers"};

}  // namespace

std::vector<Step> wipeBusinessDataSteps(bool withAuditTrail) {
    std::vector<Step> steps;
    std::string names;
    json params = json::array();
    auto resetSequence = [&](const char* table) {
        names += names.empty() ? "?" : ", ?";
        params.push_back(table);
    };
    for (const char* table : kBusinessTables) {
        // Table names come from the fixed list above, never from a caller.
        steps.push_back({std::string("DELETE FROM ") + table});
        resetSequence(table);
    }
    if (withAuditTrail) {
        for (Step& step : clearAuditSteps()) steps.push_back(std::move(step));
        resetSequence("audit_log");
    }
    steps.push_back({"DELETE FROM sqlite_sequence WHERE name IN (" + names + ")", params});
    return steps;
}

void wipeBusinessData(Core& core, bool withAuditTrail) {
    core.db().runTransaction(wipeBusinessDataSteps(withAuditTrail));
}

}  // namespace sv
