// The bill engine's operations, with the argument order of the typed wrappers in ui/src/sales.
#include "api/operations.h"

#include "sales/bill_service.h"

namespace sv {
namespace {

double numberOr(const json& args, std::size_t index, double fallback) {
    return hasArg(args, index) ? argNumber(args, index) : fallback;
}

// An id argument: a number, or null when absent or null.
json idOrNull(const json& args, std::size_t index) {
    if (!hasArg(args, index)) return nullptr;
    return json(argInt(args, index));
}

bool flag(const json& args, std::size_t index) {
    const json& v = arg(args, index);
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    return false;
}

// createBill(lines, salesmanId, salesmanName, commissionPct, paymentMode, cashReceived,
//            customerId = null, customerName = "", couponId = null, couponCode = "",
//            couponDiscount = 0, pointsRedeemed = 0, pointsDiscount = 0, whatsapp = 0,
//            actingUser = "SYSTEM")
sales::BillInput billInput(const json& a) {
    sales::BillInput in;
    in.lines = sales::readLines(arg(a, 0));
    in.salesmanId = idOrNull(a, 1);
    in.salesmanName = argStringOr(a, 2, "");
    in.commissionPct = numberOr(a, 3, 0);
    in.paymentMode = argStringOr(a, 4, "CASH");
    in.cashReceived = numberOr(a, 5, 0);
    in.customerId = idOrNull(a, 6);
    in.customerName = argStringOr(a, 7, "");
    in.couponId = idOrNull(a, 8);
    in.couponCode = argStringOr(a, 9, "");
    in.couponDiscount = numberOr(a, 10, 0);
    in.pointsRedeemed = numberOr(a, 11, 0);
    in.pointsDiscount = numberOr(a, 12, 0);
    in.sendWhatsapp = flag(a, 13);
    in.actingUser = hasArg(a, 14) ? arg(a, 14) : json("SYSTEM");
    return in;
}

}  // namespace

void registerSalesOperations(Registry& r) {
    r.add("createBill",
          [](Session& s, const json& a) { return sales::createBill(s, billInput(a)); });
    r.add("voidBill", [](Session& s, const json& a) {
        sales::voidBill(s, argInt(a, 0));
        return json(nullptr);
    });
    r.add("getBillById",
          [](Session& s, const json& a) { return sales::getBillById(s, argInt(a, 0)); });
    r.add("getBillItems",
          [](Session& s, const json& a) { return sales::getBillItems(s, argInt(a, 0)); });
}

}  // namespace sv
