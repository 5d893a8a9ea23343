// The product catalogue over the `products` table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/core.h"

namespace sv::inventory {

// Every product by name; with a limit, only the first ones.
json getAllProducts(Core& core, std::optional<std::int64_t> limit = std::nullopt);
// What the inventory list shows and filters on, for every product by name: {"columns": [...],
// "rows": [[...], ...]}. Records of every column cost the list several seconds at 300,000
// products; the full product is read by id when a dialog opens.
json getInventoryList(Core& core);
// At most 50 rows whose name, barcode or short name contains the text (LIKE), by name.
json searchProducts(Core& core, const std::string& text);
// Inserts the product and, when it has no barcode, gives it its in-store code; the new id.
std::int64_t addProduct(Core& core, const json& product);
// Writes only the catalogue's own fields present in `fields`, in their order there.
void updateProduct(Core& core, std::int64_t id, const json& fields);
void deleteProduct(Core& core, std::int64_t id);
// Products from 0 stock up to their reorder point, lowest stock first; the first `limit` when
// given.
json getLowStockProducts(Core& core, std::optional<std::int64_t> limit = std::nullopt);
json getProductCategories(Core& core);
json getQuickAddProducts(Core& core);
// The product carrying exactly this code, or null. A scan's code can sit inside more than 50
// other codes, beyond what a search returns.
json getProductByBarcode(Core& core, const std::string& barcode);
// The product row, or null when there is none (a goods receipt's line names only the id).
json getProductById(Core& core, std::int64_t id);

// A random code of the format that no product carries yet; up to 10 draws.
std::string generateUniqueBarcode(Core& core, const std::string& format);

}  // namespace sv::inventory
