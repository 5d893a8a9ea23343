/*
 * Binds the names of the catalogue, barcode, stock, supplier and purchase order operations to the
 * functions that carry them out. Each handler takes its arguments by position, calls one function
 * and turns the result into json. Handlers that only make a change answer null. Errors are not
 * caught here, so they pass on to whoever runs the operation.
 */
#include "api/operations.h"

#include "inventory/barcode.h"
#include "inventory/product_service.h"
#include "inventory/purchase_orders.h"
#include "inventory/stock_service.h"
#include "inventory/suppliers.h"

namespace sv {

// The using directive stays inside the function, so the short names do not spread to the rest of
// `sv`.
void registerInventoryOperations(Registry& r) {
    using namespace inventory;
    r.add("getInventoryList", [](Core& s, const json&) { return getInventoryList(s); });
    // Here the argument may be left out, and the function then receives an empty optional.
    r.add("getAllProducts",
          [](Core& s, const json& a) { return getAllProducts(s, argOptionalInt(a, 0)); });
    // A missing text is searched as "", not treated as an error.
    r.add("searchProducts",
          [](Core& s, const json& a) { return searchProducts(s, argStringOr(a, 0, "")); });
    // Unlike updateProduct and deleteProduct, this hands back the function's result.
    r.add("addProduct", [](Core& s, const json& a) { return json(addProduct(s, arg(a, 0))); });
    // The product id comes first, then the object with its fields, which goes on unread.
    r.add("updateProduct", [](Core& s, const json& a) {
        updateProduct(s, argInt(a, 0), arg(a, 1));
        return json(nullptr);
    });
    r.add("deleteProduct", [](Core& s, const json& a) {
        deleteProduct(s, argInt(a, 0));
        return json(nullptr);
    });
    r.add("getLowStockProducts",
          [](Core& s, const json& a) { return getLowStockProducts(s, argOptionalInt(a, 0)); });
    r.add("getProductCategories", [](Core& s, const json&) { return getProductCategories(s); });
    r.add("getQuickAddProducts", [](Core& s, const json&) { return getQuickAddProducts(s); });
    r.add("getProductById", [](Core& s, const json& a) { return getProductById(s, argInt(a, 0)); });
    r.add("getProductByBarcode",
          [](Core& s, const json& a) { return getProductByBarcode(s, argString(a, 0)); });

    // Works on the text alone, so the Core is not used. Text that is not recognised answers valid
    // false and format null, with the trimmed value still filled in.
    r.add("detectBarcodeFormat", [](Core&, const json& a) {
        const auto d = detectBarcodeFormat(argStringOr(a, 0, ""));
        return json{{"valid", d.valid},
                    {"format", d.format ? json(*d.format) : json(nullptr)},
                    {"value", d.value}};
    });
    // The second argument is the first weight; anything but 1 or 3 fails with an error, while a
    // wrong check digit just answers false.
    r.add("hasValidCheckDigit", [](Core&, const json& a) {
        return json(hasValidCheckDigit(argString(a, 0), static_cast<int>(argInt(a, 1))));
    });
    r.add("computeCheckDigit", [](Core&, const json& a) {
        // The body is padded to the length first, so an unbounded one would allocate without end.
        const std::int64_t n = argInt(a, 1);
        // Tested while still signed: -1 converted to size_t would become an enormous length. A
        // length of 0 is allowed and gives the check digit 0.
        if (n < 0 || n > 64) throw Error("Length must be between 0 and 64");
        return json(computeCheckDigit(argString(a, 0), static_cast<std::size_t>(n),
                                      static_cast<int>(argInt(a, 2))));
    });
    // Redrawn while the code is already on a product, so saving it cannot hit the unique index.
    r.add("generateBarcode", [](Core& s, const json& a) {
        // Without a format argument, "CODE128" is asked for.
        return json(generateUniqueBarcode(s, argStringOr(a, 0, "CODE128")));
    });
    // Computed from the number alone, without looking up the product. A negative id or one of
    // eleven digits fails.
    r.add("makeInternalBarcode",
          [](Core&, const json& a) { return json(makeInternalBarcode(argInt(a, 0))); });

    // Stock adjustments and unsold stock.
    r.add("adjustStock", [](Core& s, const json& a) {
        // The adjustment is passed on whole as one object.
        adjustStock(s, arg(a, 0));
        return json(nullptr);
    });
    r.add("getUnsoldInStockProducts",
          [](Core& s, const json&) { return getUnsoldInStockProducts(s); });

    // Suppliers.
    r.add("getActiveSuppliers", [](Core& s, const json&) { return getActiveSuppliers(s); });
    // Answers null, so the caller does not learn the new supplier's id from this call.
    r.add("addSupplier", [](Core& s, const json& a) {
        addSupplier(s, arg(a, 0));
        return json(nullptr);
    });
    r.add("updateSupplier", [](Core& s, const json& a) {
        updateSupplier(s, argInt(a, 0), arg(a, 1));
        return json(nullptr);
    });
    r.add("deactivateSupplier", [](Core& s, const json& a) {
        deactivateSupplier(s, argInt(a, 0));
        return json(nullptr);
    });

    // Purchase orders and goods receipts.
    r.add("getPurchaseOrders", [](Core& s, const json&) { return getPurchaseOrders(s); });
    // As with addSupplier, no id comes back; getPurchaseOrders is the way to see the new order.
    r.add("createPurchaseOrder", [](Core& s, const json& a) {
        createPurchaseOrder(s, arg(a, 0));
        return json(nullptr);
    });
    // The order's id first, then the new status as text.
    r.add("setPurchaseOrderStatus", [](Core& s, const json& a) {
        setPurchaseOrderStatus(s, argInt(a, 0), argString(a, 1));
        return json(nullptr);
    });
    r.add("getPurchaseOrderItems",
          [](Core& s, const json& a) { return getPurchaseOrderItems(s, argInt(a, 0)); });
    // The order's id first, then the details of the receipt as json, handed on without being read
    // here.
    r.add("receivePurchaseOrder", [](Core& s, const json& a) {
        receivePurchaseOrder(s, argInt(a, 0), arg(a, 1));
        return json(nullptr);
    });
}

}  // namespace sv
