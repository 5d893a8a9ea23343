// The bill engine's operations, with the argument order of the typed wrappers in ui/src/sales.
#include "api/operations.h"

#include "sales/bill_service.h"

namespace sv {
namespace {

// createBill(lines, salesmanId, salesmanName, commissionPct, paymentMode, cashReceived,
//            customerId = null, customerName = "", couponId = null, couponCode = "",
//            couponDiscount = 0, pointsRedeemed = 0, pointsDiscount = 0, whatsapp = 0,
//            actingUser = "SYSTEM")
sales::BillInput billInput(const json& a) {
    sales::BillInput in;
    in.lines = sales::readLines(arg(a, 0));
    in.salesmanId = argIntOrNull(a, 1);
    in.salesmanName = argStringOr(a, 2, "");
    in.commissionPct = argNumberOr(a, 3, 0);
    in.paymentMode = argStringOr(a, 4, "CASH");
    in.cashReceived = argNumberOr(a, 5, 0);
    in.customerId = argIntOrNull(a, 6);
    in.customerName = argStringOr(a, 7, "");
    in.couponId = argIntOrNull(a, 8);
    in.couponCode = argStringOr(a, 9, "");
    in.couponDiscount = argNumberOr(a, 10, 0);
    in.pointsRedeemed = argNumberOr(a, 11, 0);
    in.pointsDiscount = argNumberOr(a, 12, 0);
    in.sendWhatsapp = argFlag(a, 13);
    in.actingUser = hasArg(a, 14) ? arg(a, 14) : json("SYSTEM");
    return in;
}

}  // namespace

void registerSalesOperations(Registry& r) {
    r.add("createBill",
          [](Core& s, const json& a) { return sales::createBill(s, billInput(a)); });
    r.add("voidBill", [](Core& s, const json& a) {
        sales::voidBill(s, argInt(a, 0));
        return json(nullptr);
    });
    r.add("getBillById",
          [](Core& s, const json& a) { return sales::getBillById(s, argInt(a, 0)); });
    r.add("getBillItems",
          [](Core& s, const json& a) { return sales::getBillItems(s, argInt(a, 0)); });
}

}  // namespace sv
