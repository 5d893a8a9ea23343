/*
 * Reads and writes the products table: rows come back as JSON, and new or changed products arrive
 * as JSON records. Searching has two paths, the in-memory copy first and SQL LIKE only when that
 * copy declines the text. Adding a product without a barcode takes two writes, because its
 * in-store code is built from the id that the insert hands out. The helpers at the top turn
 * missing or mistyped keys into null or empty text, and answer whether a code is already in use.
 */
#include "inventory/product_service.h"

#include <algorithm>
#include <array>

#include "data/text.h"
#include "inventory/barcode.h"
#include "inventory/product_search.h"

namespace sv::inventory {
namespace {

// The error text in generateUniqueBarcode spells this number out, so change both together.
constexpr int kBarcodeAttempts = 10;

// The columns an edit may write; anything else in the record (id, created_at...) is ignored.
constexpr std::array<const char*, 19> kEditableFields = {
    "barcode",       "barcode_format", "name",           "short_name",
    "category",      "sub_category",   "purchase_price", "mrp",
    "selling_price", "stock_quantity", "reorder_point",  "uom",
    "hsn_code",      "gst_rate",       "company",        "brand",
    "is_quick_add",  "supplier_id",    "image_key"};

// Compares the text exactly, case included, so "Name" is ignored although "name" is accepted.
bool isEditable(const std::string& key) {
    for (const char* f : kEditableFields)
        if (key == f) return true;
    return false;
}

// A record that is not an object and a key that is absent both give null, so addProduct can bind
// every column without testing for each key first.
json field(const json& record, const char* key) {
    if (!record.is_object()) return nullptr;
    auto it = record.find(key);
    return it == record.end() ? json(nullptr) : *it;
}

// Only a JSON string counts. A number, null or missing key gives empty text, so addProduct treats
// a barcode sent as the number 8901 as no barcode.
std::string textField(const json& record, const char* key) {
    const json v = field(record, key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// exceptId leaves one product out of the check, so a product does not collide with itself. Passing
// 0 leaves out none that addProduct made, since it rejects ids of 0 or below.
bool barcodeTaken(Core& core, const std::string& code, std::int64_t exceptId) {
    return !core.db()
                .queryOne("SELECT 1 AS taken FROM products WHERE barcode = ? AND id != ?",
                          json::array({code, exceptId}))
                .is_null();
}

// The clock gives whole seconds, so the last three digits are 000 and draws within one second
// share the same time. What sets those draws apart has to come from the random source.
std::int64_t nowMs(Core& core) {
    return core.ports().clock->nowUtcSeconds() * 1000;
}

}  // namespace

// A negative limit is raised to 0 and returns no rows; passed on as it is, SQLite would read it as
// no limit at all.
json getAllProducts(Core& core, std::optional<std::int64_t> limit) {
    if (!limit) return core.db().query("SELECT * FROM products ORDER BY name");
    // The till's blank search wants the first few; SQLite keeps only those while it scans.
    return core.db().query("SELECT * FROM products ORDER BY name LIMIT ?",
                           json::array({std::max<std::int64_t>(*limit, 0)}));
}

// The id after the name keeps products with equal names in the same order from one load to the
// next.
json getInventoryList(Core& core) {
    return core.db().queryTable(
        "SELECT id, name, brand, barcode, barcode_format, category, selling_price, purchase_price, "
        "stock_quantity, reorder_point, uom, image_key FROM products ORDER BY name, id");
}

json searchProducts(Core& core, const std::string& text) {
    // An empty result is still an answer and is returned here; only nullopt goes on to the SQL
    // below.
    if (auto rows = searchProductsInMemory(core.db(), text)) return std::move(*rows);
    // "%" and "_" in the text stay wildcards, as the till has always treated them.
    const std::string pattern = "%" + text + "%";
    // ?1 is bound once and used for all three columns. The text "5%" becomes "%5%%", which matches
    // any value containing a 5.
    return core.db().query(
        "SELECT * FROM products WHERE name LIKE ?1 OR barcode LIKE ?1 OR short_name LIKE ?1 "
        "ORDER BY name, id LIMIT 50",
        json::array({pattern}));
}

// The barcode is trimmed before it is tested, so one made only of spaces counts as missing and
// gets an in-store code.
std::int64_t addProduct(Core& core, const json& product) {
    Database& db = core.db();
    const std::string barcode = trim(textField(product, "barcode"));
    const bool hasBarcode = !barcode.empty();
    std::string format = trim(textField(product, "barcode_format"));
    // Without a barcode this format only fills the column until the update further down replaces
    // it, even when the caller named one.
    if (format.empty()) format = hasBarcode ? "CODE128" : "EAN-8";

    // Values are bound by position, so the array must follow the column list exactly.
    // barcode_format stands next to last here, not beside barcode. A new column needs its name, a
    // question mark and its value at the same place in each list.
    db.execute(
        "INSERT INTO products (barcode, name, short_name, category, sub_category, purchase_price, "
        "mrp, selling_price, stock_quantity, reorder_point, uom, hsn_code, gst_rate, company, "
        "brand, is_quick_add, supplier_id, barcode_format, image_key) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        json::array({hasBarcode ? json(barcode) : json(nullptr), field(product, "name"),
                     field(product, "short_name"), field(product, "category"),
                     field(product, "sub_category"), field(product, "purchase_price"),
                     field(product, "mrp"), field(product, "selling_price"),
                     field(product, "stock_quantity"), field(product, "reorder_point"),
                     field(product, "uom"), field(product, "hsn_code"), field(product, "gst_rate"),
                     field(product, "company"), field(product, "brand"),
                     field(product, "is_quick_add"), field(product, "supplier_id"), format,
                     field(product, "image_key")}));
    // Must be read before anything else is inserted on this connection, which would replace the
    // value.
    const std::int64_t id = db.lastInsertRowid();
    if (id <= 0) throw Error("Failed to retrieve inserted product id");

    if (!hasBarcode) {
        // The in-store code can already be on another product (typed in by hand, or a random
        // code that happened to fall in the in-store range); then the next form is used.
        std::string code = makeInternalBarcode(id);
        // The format is taken from the same id as the code, and the pair is replaced together
        // below so that the stored format describes the stored code.
        std::string codeFormat = internalBarcodeFormat(id);
        if (barcodeTaken(core, code, id)) {
            code = makeInternalEan13(id);
            codeFormat = "EAN-13";
            // codeFormat is already "EAN-13" at this point, so the random code is drawn in the
            // format that gets saved with it.
            if (barcodeTaken(core, code, id)) code = generateUniqueBarcode(core, codeFormat);
        }
        db.execute("UPDATE products SET barcode = ?, barcode_format = ? WHERE id = ?",
                   json::array({code, codeFormat, id}));
    }
    return id;
}

// Builds the SET list and its values in step. For {"brand": "A", "id": 7, "mrp": 50} the list is
// "brand = ?, mrp = ?, " and the values are "A" and 50; id is skipped. The comma left at the end
// is completed by updated_at in the statement.
void updateProduct(Core& core, std::int64_t id, const json& fields) {
    if (!fields.is_object()) return;
    std::string assignments;
    json params = json::array();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!isEditable(it.key())) continue;
        // Column names come from the fixed list above, never from the caller.
        assignments += it.key() + " = ?, ";
        params.push_back(it.value());
    }
    // With nothing editable in the record no statement runs, so updated_at does not move either.
    if (params.empty()) return;
    // The id goes in last because its question mark, in the WHERE clause, is the last one.
    params.push_back(id);
    core.db().execute(
        "UPDATE products SET " + assignments + "updated_at = CURRENT_TIMESTAMP WHERE id = ?",
        params);
}

void deleteProduct(Core& core, std::int64_t id) {
    core.db().execute("DELETE FROM products WHERE id = ?", json::array({id}));
}

// A caller's limit of -1 becomes 0 and gives no rows; only an absent limit lists them all. Rows
// with a null stock or reorder point fail the comparison and are left out, as is stock below 0.
json getLowStockProducts(Core& core, std::optional<std::int64_t> limit) {
    // The dashboard shows the first few: SQLite then keeps only those while it sorts, and the
    // answer is a few rows instead of every product that runs low. -1 is no limit in SQLite.
    return core.db().query(
        "SELECT * FROM products WHERE stock_quantity <= reorder_point AND stock_quantity >= 0 "
        "ORDER BY stock_quantity ASC, id ASC LIMIT ?",
        json::array({limit ? std::max<std::int64_t>(*limit, 0) : -1}));
}

// Flattens the one-column rows into a plain list of values. Null categories are left out, but an
// empty text would still be listed.
json getProductCategories(Core& core) {
    json out = json::array();
    for (const auto& row : core.db().query(
             "SELECT DISTINCT category FROM products WHERE category IS NOT NULL ORDER BY category"))
        out.push_back(row["category"]);
    return out;
}

json getQuickAddProducts(Core& core) {
    return core.db().query("SELECT * FROM products WHERE is_quick_add = 1 ORDER BY name");
}

json getProductById(Core& core, std::int64_t id) {
    const json row = core.db().queryOne("SELECT * FROM products WHERE id = ?", json::array({id}));
    return row.is_null() ? json(nullptr) : row;
}

// The whole code must match, and an empty barcode finds nothing because of the second condition.
json getProductByBarcode(Core& core, const std::string& barcode) {
    // The second condition lets SQLite use the partial unique index on barcode.
    const json rows =
        core.db().query("SELECT * FROM products WHERE barcode = ? AND barcode != '' LIMIT 1",
                        json::array({barcode}));
    return rows.empty() ? json(nullptr) : rows[0];
}

// Nothing is stored or reserved here: the code is free as of the check, and the caller has to
// write it to a product.
std::string generateUniqueBarcode(Core& core, const std::string& format) {
    for (int attempt = 0; attempt < kBarcodeAttempts; ++attempt) {
        std::string code = generateBarcode(format, *core.ports().random, nowMs(core));
        if (!barcodeTaken(core, code, 0)) return code;
    }
    throw Error("Failed to generate unique barcode after 10 attempts");
}

}  // namespace sv::inventory
