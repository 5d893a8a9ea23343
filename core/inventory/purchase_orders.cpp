/*
 * Keeps purchase orders and books the goods received against them. Creating an order and receiving
 * one work alike: the whole input is checked first, the writes are collected as a list of steps,
 * and that list runs as one transaction. The order of the steps matters, since later ones read
 * what earlier ones wrote: order lines look up the order just inserted, and the final status test
 * reads the received quantities just raised. Bad input throws an Error before the transaction
 * starts.
 */
#include "inventory/purchase_orders.h"

#include <cmath>
#include <vector>

#include "common/numbers.h"
#include "common/stamps.h"

namespace sv::inventory {
namespace {

// Far beyond any order, and small enough that whole numbers of units stay exact.
constexpr double kMaxUnits = 1e9;

// The order's own statements: nothing else runs inside its transaction.
constexpr const char* kNewOrder = "(SELECT MAX(id) FROM purchase_orders)";

// Returns a reference, not a copy: into the record when the key exists, otherwise to one shared
// null. Callers can therefore test the type straight away, but the record must outlive the result,
// so do not pass a temporary.
const json& member(const json& record, const char* key) {
    static const json absent;
    const auto it = record.find(key);
    return it == record.end() ? absent : *it;
}

// The number is derived from the id and not stored by this code: order 7 reads "#PO-1007".
std::string orderNumber(std::int64_t orderId) {
    return "#PO-" + std::to_string(1000 + orderId);
}

// Zero is allowed. The isfinite test is needed because NaN < 0 is false and NaN would otherwise
// pass as a price.
double price(const json& value) {
    if (!value.is_number()) throw Error("Unit price must be a number");
    const double p = value.get<double>();
    if (!std::isfinite(p) || p < 0) throw Error("Unit price cannot be negative");
    return p;
}

// A receipt line that has passed every check: received is a whole number from 0 to kMaxUnits, and
// unitPrice already holds the order's price where the receipt gave none.
struct ReceiptLine {
    std::int64_t itemId;
    std::int64_t productId;
    std::int64_t received;
    double unitPrice;
};

// Every line checked against the order before anything is written, so a typo on the last line
// cannot leave the first ones received.
std::vector<ReceiptLine> checkedReceipt(Core& core, std::int64_t orderId, const json& lines) {
    if (!lines.is_array()) throw Error("The receipt lines must be a list");
    std::vector<ReceiptLine> out;
    out.reserve(lines.size());
    for (const json& line : lines) {
        if (!line.is_object()) throw Error("Each receipt line must be a record");
        const json& id = member(line, "id");
        if (!id.is_number()) throw Error("Each receipt line needs the id of its order line");
        // A number that yields no id becomes 0 and takes the same lookup as the rest, so it ends
        // in the "not on order" error unless a line has that id.
        const std::int64_t itemId = asId(id).value_or(0);
        const json item = core.db().queryOne(
            "SELECT pi.po_id, pi.product_id, pi.purchase_price, p.name AS product_name "
            "FROM po_items pi LEFT JOIN products p ON p.id = pi.product_id WHERE pi.id = ?",
            json::array({itemId}));
        // asId gives an optional, and an empty one never equals orderId, so a line without a
        // usable po_id is refused as well.
        if (item.is_null() || asId(item["po_id"]) != orderId)
            throw Error("Line " + std::to_string(itemId) + " is not on order " +
                        orderNumber(orderId));
        const json& name = item["product_name"];
        const std::string who =
            name.is_string() ? name.get<std::string>() : "line " + std::to_string(itemId);
        // "Received quantity cannot be negative (Rice: -2)": the product the screen shows.
        const auto refused = [&who](const std::string& what, const std::string& value = "") {
            return Error(what + " (" + who + (value.empty() ? "" : ": " + value) + ")");
        };

        const json& received = member(line, "received");
        if (!received.is_number()) throw refused("Received quantity must be a number");
        const double units = received.get<double>();
        if (units < 0) throw refused("Received quantity cannot be negative", numberText(received));
        // 2.5 is refused because its whole part is 2. NaN also stops here, since it differs even
        // from itself, while infinity passes and is caught by the upper limit below.
        if (std::trunc(units) != units)
            throw refused("Received quantity must be a whole number", numberText(received));
        // Must stay ahead of the cast to an integer at the end of the loop, which is undefined for
        // a double outside the integer's range.
        if (units > kMaxUnits) throw refused("Received quantity is too large");

        const std::int64_t productId = asId(item["product_id"]).value_or(0);
        const json& lineProduct = member(line, "product_id");
        // The product id is optional on a receipt line, but when given it must agree with the
        // order's own line.
        if (!lineProduct.is_null() && asId(lineProduct) != productId)
            throw refused("Line " + std::to_string(itemId) + " is for another product");

        const json& linePrice = member(line, "purchase_price");
        // The order's price is the fallback for a missing or null price. A price of 0 in the
        // receipt is a real value and is kept: with 40 on the order, 0 gives 0 and null gives 40.
        double unitPrice = asNumber(item["purchase_price"]).value_or(0);
        if (!linePrice.is_null()) {
            if (!linePrice.is_number()) throw refused("Unit price must be a number");
            unitPrice = linePrice.get<double>();
            if (!std::isfinite(unitPrice) || unitPrice < 0)
                throw refused("Unit price cannot be negative");
        }
        // The product id comes from the order line in the database, not from the receipt.
        out.push_back({itemId, productId, static_cast<std::int64_t>(units), unitPrice});
    }
    return out;
}

}  // namespace

// Orders whose supplier row is gone stay in the list with a null supplier_name. The id settles the
// order of those created at the same stamp.
json getPurchaseOrders(Core& core) {
    return core.db().query(
        "SELECT po.*, s.name AS supplier_name FROM purchase_orders po "
        "LEFT JOIN suppliers s ON s.id = po.supplier_id ORDER BY po.created_at DESC, po.id DESC");
}

void createPurchaseOrder(Core& core, const json& record) {
    if (!record.is_object()) throw Error("The purchase order must be a record");
    const json& supplier = member(record, "supplier_id");
    if (!supplier.is_number()) throw Error("Please select a supplier");
    const json& items = member(record, "items");
    if (!items.is_array() || items.empty()) throw Error("Please add at least one item");

    // Taken once, so the order and all its lines carry the same creation time.
    const std::string stamp = nowStamp(core);
    std::vector<Step> steps;
    steps.reserve(items.size() + 1);
    // Holds the first place, because each line's insert finds its order through MAX(id) and so
    // must run after the order's insert.
    steps.push_back({});  // the order itself, once its total is known
    double total = 0;
    for (const json& item : items) {
        if (!item.is_object()) throw Error("Each order line must be a record");
        const json& product = member(item, "product_id");
        if (!product.is_number()) throw Error("Each order line needs a product id");
        const json& quantity = member(item, "quantity");
        // A missing or non-numeric quantity becomes 0 and fails the range test below.
        const double q = quantity.is_number() ? quantity.get<double>() : 0;
        // Written as a negated "all conditions hold" so that NaN, for which every comparison is
        // false, is refused too.
        if (!(q >= 1 && q <= kMaxUnits && std::trunc(q) == q))
            throw Error("Quantity must be a whole number of at least 1");
        const double p = price(member(item, "purchase_price"));
        // Lines of 3 at 12.5 and 2 at 40 give 37.5 + 80 = 117.5; nothing is rounded here.
        total += q * p;
        steps.push_back(
            {std::string("INSERT INTO po_items (po_id, product_id, quantity, "
                         "purchase_price, received_quantity, created_at) VALUES (") +
                 kNewOrder + ", ?, ?, ?, 0, ?)",
             json::array({asId(product).value_or(0), static_cast<std::int64_t>(q), p, stamp})});
    }
    // Fills the place kept at the front, now that every line has been checked and added to the
    // total.
    steps[0] = {
        "INSERT INTO purchase_orders (supplier_id, status, total_amount, created_at) "
        "VALUES (?, 'DRAFT', ?, ?)",
        json::array({asId(supplier).value_or(0), total, stamp})};
    core.db().runTransaction(steps);
}

// Changes only the status: received quantities and stock are neither checked nor moved. An id
// without an order matches no row.
void setPurchaseOrderStatus(Core& core, std::int64_t orderId, const std::string& status) {
    if (status != "DRAFT" && status != "RECEIVED") throw Error("Status must be DRAFT or RECEIVED");
    core.db().execute("UPDATE purchase_orders SET status = ? WHERE id = ?",
                      json::array({status, orderId}));
}

// Sorting by id keeps the sequence in which createPurchaseOrder inserted the lines. Lines whose
// product is gone stay, with a null product_name.
json getPurchaseOrderItems(Core& core, std::int64_t orderId) {
    return core.db().query(
        "SELECT pi.*, p.name AS product_name FROM po_items pi "
        "LEFT JOIN products p ON p.id = pi.product_id WHERE pi.po_id = ? ORDER BY pi.id",
        json::array({orderId}));
}

// An empty list of lines is accepted: only the status step then runs, and it completes the order
// if no line is still short.
void receivePurchaseOrder(Core& core, std::int64_t orderId, const json& lines) {
    if (core.db()
            .queryOne("SELECT id FROM purchase_orders WHERE id = ?", json::array({orderId}))
            .is_null())
        throw Error("Purchase order " + orderNumber(orderId) + " not found");
    const std::vector<ReceiptLine> receipt = checkedReceipt(core, orderId, lines);

    const std::string stamp = nowStamp(core);
    std::vector<Step> steps;
    // Two steps per line plus the status step, which has to come last because it reads the
    // quantities the others raise.
    steps.reserve(2 * receipt.size() + 1);
    for (const auto& l : receipt) {
        // Adds to earlier receipts, with null counting as 0. For 10 ordered, receiving 6 leaves
        // the status alone and a later 4 completes the line. The same line listed twice in one
        // receipt is added twice.
        steps.push_back(
            {"UPDATE po_items SET received_quantity = COALESCE(received_quantity, 0) "
             "+ ? WHERE id = ?",
             json::array({l.received, l.itemId})});
        // The cost is replaced, not averaged with the old one, so when two lines carry the same
        // product the later line's price stays.
        steps.push_back(
            {"UPDATE products SET stock_quantity = stock_quantity + ?, "
             "purchase_price = ?, updated_at = ? WHERE id = ?",
             json::array({l.received, l.unitPrice, stamp, l.productId})});
    }
    // In the receipt's own transaction: a completed receipt never leaves its order "DRAFT".
    steps.push_back(
        {"UPDATE purchase_orders SET status = 'RECEIVED' WHERE id = ?1 AND NOT EXISTS ("
         "SELECT 1 FROM po_items WHERE po_id = ?1 AND COALESCE(received_quantity, 0) < quantity)",
         json::array({orderId})});
    core.db().runTransaction(steps);
}

}  // namespace sv::inventory
