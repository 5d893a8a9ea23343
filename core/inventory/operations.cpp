#include "api/operations.h"

#include "inventory/barcode.h"
#include "inventory/product_service.h"

namespace sv {

void registerInventoryOperations(Registry& r) {
    using namespace inventory;
    r.add("getAllProducts", [](Session& s, const json& a) {
        if (a.empty() || a[0].is_null()) return getAllProducts(s);
        return getAllProducts(s, argInt(a, 0));
    });
    r.add("searchProducts",
          [](Session& s, const json& a) { return searchProducts(s, argStringOr(a, 0, "")); });
    r.add("addProduct", [](Session& s, const json& a) { return json(addProduct(s, arg(a, 0))); });
    r.add("updateProduct", [](Session& s, const json& a) {
        updateProduct(s, argInt(a, 0), arg(a, 1));
        return json(nullptr);
    });
    r.add("deleteProduct", [](Session& s, const json& a) {
        deleteProduct(s, argInt(a, 0));
        return json(nullptr);
    });
    r.add("getLowStockProducts", [](Session& s, const json&) { return getLowStockProducts(s); });
    r.add("getProductCategories", [](Session& s, const json&) { return getProductCategories(s); });
    r.add("getQuickAddProducts", [](Session& s, const json&) { return getQuickAddProducts(s); });
    r.add("getProductByBarcode",
          [](Session& s, const json& a) { return getProductByBarcode(s, argString(a, 0)); });

    r.add("detectBarcodeFormat", [](Session&, const json& a) {
        const auto d = detectBarcodeFormat(argStringOr(a, 0, ""));
        return json{{"valid", d.valid},
                    {"format", d.format ? json(*d.format) : json(nullptr)},
                    {"value", d.value}};
    });
    r.add("hasValidCheckDigit", [](Session&, const json& a) {
        return json(hasValidCheckDigit(argString(a, 0), static_cast<int>(argInt(a, 1))));
    });
    r.add("computeCheckDigit", [](Session&, const json& a) {
        // The body is padded to the length first, so an unbounded one would allocate without end.
        const std::int64_t n = argInt(a, 1);
        if (n < 0 || n > 64) throw Error("Length must be between 0 and 64");
        return json(computeCheckDigit(argString(a, 0), static_cast<std::size_t>(n),
                                      static_cast<int>(argInt(a, 2))));
    });
    // Redrawn while the code is already on a product, so saving it cannot hit the unique index.
    r.add("generateBarcode", [](Session& s, const json& a) {
        return json(generateUniqueBarcode(s, argStringOr(a, 0, "CODE128")));
    });
    r.add("makeInternalBarcode",
          [](Session&, const json& a) { return json(makeInternalBarcode(argInt(a, 0))); });
}

}  // namespace sv
