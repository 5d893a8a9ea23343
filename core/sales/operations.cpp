// The bill engine's operations, with the arguments of the typed wrappers in ui/src/sales.
#include "api/operations.h"

#include "sales/bill_service.h"
#include "sales/sales_queries.h"

namespace sv {
namespace {

// createBill's one argument, the sale: {lines, salesmanId, salesmanName, commissionPct,
// paymentMode, cashReceived, customerId, customerName, couponId, couponCode, couponDiscount,
// pointsRedeemed, pointsDiscount, sendWhatsapp, actingUser}; every field but lines may be left out.
sales::BillInput billInput(const json& a) {
    // These are the names read below, so a new field of the sale belongs in both places.
    const Fields sale(
        a, 0, "sale",
        {"lines", "salesmanId", "salesmanName", "commissionPct", "paymentMode", "cashReceived",
         "customerId", "customerName", "couponId", "couponCode", "couponDiscount", "pointsRedeemed",
         "pointsDiscount", "sendWhatsapp", "actingUser"});
    // Starts from the struct's own defaults, which is why actingUser stays "SYSTEM" when the sale
    // does not name one.
    sales::BillInput in;
    // The one field read without a fallback; the text and number fields below pass the same
    // defaults that BillInput declares.
    in.lines = sales::readLines(sale.at("lines"));
    // The ids stay json so that null can be told from a number: saleStatements tests the customer
    // and coupon ids for null, and a null salesman is bound as it is.
    in.salesmanId = sale.id("salesmanId");
    in.salesmanName = sale.text("salesmanName", "");
    in.commissionPct = sale.number("commissionPct", 0);
    in.paymentMode = sale.text("paymentMode", "CASH");
    in.cashReceived = sale.number("cashReceived", 0);
    in.customerId = sale.id("customerId");
    in.customerName = sale.text("customerName", "");
    in.couponId = sale.id("couponId");
    in.couponCode = sale.text("couponCode", "");
    in.couponDiscount = sale.number("couponDiscount", 0);
    in.pointsRedeemed = sale.number("pointsRedeemed", 0);
    in.pointsDiscount = sale.number("pointsDiscount", 0);
    in.sendWhatsapp = sale.flag("sendWhatsapp");
    // The audit row's user as given: a name, or a user id.
    if (sale.has("actingUser")) in.actingUser = sale.at("actingUser");
    return in;
}

// Each lambda unpacks the positional arguments in `a` and passes them to the query of the same
// kind. The using directive is local to this function, and the lambda bodies see it too.
void registerSalesQueries(Registry& r) {
    using namespace sales;
    r.add("getBillsByDate",
          [](Core& s, const json& a) { return getBillsByDate(s, argString(a, 0)); });
    // The date may be left out in this and the next three operations, and the query then takes
    // today; getBillsByDate above has no such default.
    r.add("getTodayStats",
          [](Core& s, const json& a) { return getTodayStats(s, argOptionalString(a, 0)); });
    r.add("getTopProducts",
          [](Core& s, const json& a) { return getTopProducts(s, argOptionalString(a, 0)); });
    r.add("getHourlySales",
          [](Core& s, const json& a) { return getHourlySales(s, argOptionalString(a, 0)); });
    r.add("getSalesmanPerformance", [](Core& s, const json& a) {
        return getSalesmanPerformance(s, argOptionalString(a, 0));
    });
    r.add("getLast7DaysSales", [](Core& s, const json&) { return getLast7DaysSales(s); });
    // A missing search becomes empty text, which getAllBills takes as no filter.
    r.add("getAllBills", [](Core& s, const json& a) {
        return getAllBills(s, argOptionalString(a, 0).value_or(""));
    });
    // A null id finds no bills, since customer_id = NULL is not true in SQL.
    r.add("getBillsByCustomerId",
          [](Core& s, const json& a) { return getBillsByCustomerId(s, argIntOrNull(a, 0)); });
    r.add("getAllSalesData", [](Core& s, const json&) { return getAllSalesData(s); });
    // [limit, afterCreatedAt?, afterId?]
    r.add("getSalesExportPage", [](Core& s, const json& a) {
        // The first page passes the limit alone; later pages add the created_at and id of the last
        // row received. After a row without a stamp the id goes alone, which selects the unstamped
        // bills.
        return getSalesExportPage(s, argInt(a, 0), argOptionalString(a, 1), argOptionalInt(a, 2));
    });
    // A single day is a period whose two ends are the same, as both ends are included.
    r.add("getCOGSForDate", [](Core& s, const json& a) {
        const std::string day = argString(a, 0);
        return json(getCOGSForPeriod(s, day, day));
    });
    r.add("getCOGSForPeriod", [](Core& s, const json& a) {
        return json(getCOGSForPeriod(s, argString(a, 0), argString(a, 1)));
    });
    r.add("getDailySalesForPeriod", [](Core& s, const json& a) {
        return getDailySalesForPeriod(s, argString(a, 0), argString(a, 1));
    });
    r.add("getProductProfitability", [](Core& s, const json& a) {
        return getProductProfitability(s, argString(a, 0), argString(a, 1));
    });
    r.add("getPnL",
          [](Core& s, const json& a) { return getPnL(s, argString(a, 0), argString(a, 1)); });
    // The billService's getLoyaltyTopRedeemers; the loyalty service's operation has that name.
    r.add("getBillTopRedeemers", [](Core& s, const json&) { return getBillTopRedeemers(s); });
}

}  // namespace

void registerSalesOperations(Registry& r) {
    // billInput runs before createBill is entered, so a sale that cannot be read throws before any
    // write.
    r.add("createBill", [](Core& s, const json& a) { return sales::createBill(s, billInput(a)); });
    // [billId, {reason, actingUser?}]: the reason is required; the audit row names the user.
    r.add("voidBill", [](Core& s, const json& a) {
        const std::int64_t billId = argInt(a, 0);
        // Without a second argument there is no object to read, so the error is thrown here, in
        // the words voidBill uses. An object without a reason passes "" on and leaves the check to
        // voidBill.
        if (!hasArg(a, 1)) throw Error("A void needs a reason");
        const Fields how(a, 1, "void", {"reason", "actingUser"});
        sales::voidBill(s, billId, how.text("reason", ""),
                        how.has("actingUser") ? how.at("actingUser") : json("SYSTEM"));
        // voidBill returns nothing, so the operation answers null and reports failure by throwing.
        return json(nullptr);
    });
    r.add("getBillById",
          [](Core& s, const json& a) { return sales::getBillById(s, argInt(a, 0)); });
    r.add("getBillItems",
          [](Core& s, const json& a) { return sales::getBillItems(s, argInt(a, 0)); });
    registerSalesQueries(r);
}

}  // namespace sv
