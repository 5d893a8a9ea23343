// The product catalogue over the `products` table.
#pragma once

#include <cstdint>
#include <string>

#include "api/session.h"

namespace sv::inventory {

json getAllProducts(Session& session);
// At most 50 rows whose name, barcode or short name contains the text (LIKE), by name.
json searchProducts(Session& session, const std::string& text);
// Inserts the product and, when it has no barcode, gives it its in-store code; the new id.
std::int64_t addProduct(Session& session, const json& product);
// Writes only the catalogue's own fields present in `fields`, in their order there.
void updateProduct(Session& session, std::int64_t id, const json& fields);
void deleteProduct(Session& session, std::int64_t id);
// 0 <= stock_quantity <= reorder_point, lowest stock first.
json getLowStockProducts(Session& session);
json getProductCategories(Session& session);
json getQuickAddProducts(Session& session);

// A random code of the format that no product carries yet; up to 10 draws.
std::string generateUniqueBarcode(Session& session, const std::string& format);

}  // namespace sv::inventory
