/*
 * Loads a batch of customers inside one transaction and reports an outcome per row.
 * importCustomers takes one timestamp for the whole batch and passes each object to importRow,
 * which checks name, phone and points before it touches the database. Only then does it open a
 * savepoint and write the customer and any opening ledger row. A write error is caught there and
 * becomes a message, so the loop goes on, while an exception that escapes importRow rolls back the
 * entire batch.
 */
#include "customers/customer_import.h"

#include <array>
#include <optional>

#include "common/stamps.h"
#include "data/text.h"

namespace sv::customers {
namespace {

constexpr std::array<const char*, 4> kTiers = {"Bronze", "Silver", "Gold", "Platinum"};
// Far above any real balance, and small enough for the ledger's integer column.
constexpr std::int64_t kMaxPoints = 1000000000;

// Turns a cell of any JSON type into trimmed text, with absent and null both read as "". A number
// goes through dump(), so 250 becomes "250" and passes openingPoints, while 250.0 becomes "250.0"
// and is refused for its dot.
std::string field(const json& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end() || it->is_null()) return "";
    if (it->is_string()) return trim(it->get<std::string>());
    return trim(it->dump());
}

bool isTenDigits(const std::string& phone) {
    if (phone.size() != 10) return false;
    for (char c : phone)
        if (c < '0' || c > '9') return false;
    return true;
}

// A whole number of points, 0 when blank; nothing when the text is not one.
std::optional<std::int64_t> openingPoints(const std::string& text) {
    if (text.empty()) return 0;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Tested after each digit, so value never exceeds 10 times the limit plus 9 and a long run
        // of digits cannot overflow. "1000000000" is accepted, "1000000001" is not.
        if (value > kMaxPoints) return std::nullopt;
    }
    return value;
}

// Both sides are upper-cased for the comparison, but the spelling from kTiers is what gets stored:
// "gold" is saved as "Gold".
std::string tierOf(const std::string& text) {
    const std::string upper = upperAscii(text);
    for (const char* tier : kTiers)
        if (upper == upperAscii(tier)) return tier;
    return "Bronze";
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

json result(const json& rowNumber, bool ok, const std::string& message, json id = nullptr) {
    json out = {{"row", rowNumber}, {"ok", ok}};
    // A failed row has no "id" key at all, rather than a null one.
    if (ok) out["id"] = std::move(id);
    out["message"] = message;
    return out;
}

json importRow(Core& core, const json& row, const std::string& stamp) {
    Database& db = core.db();
    const json number = row.value("row", json(nullptr));
    const std::string prefix =
        "Row " + (number.is_null() ? std::string("?") : number.dump()) + ": ";
    const std::string name = field(row, "name");
    const std::string phone = field(row, "phone");
    if (name.empty()) return result(number, false, prefix + "Missing 'name' field");
    if (phone.empty()) return result(number, false, prefix + "Missing 'phone' field");
    if (!isTenDigits(phone))
        return result(number, false,
                      prefix + "Invalid phone " + quoted(phone) + " — must be 10 digits");
    const std::string pointsText = field(row, "points");
    const auto points = openingPoints(pointsText);
    if (!points)
        return result(
            number, false,
            prefix + "Invalid points " + quoted(pointsText) + " — must be a whole number");

    // Opened after the checks, so their early returns leave no savepoint behind.
    db.execute("SAVEPOINT import_row");
    try {
        db.execute(
            "INSERT INTO customers (name, phone, email, dob, anniversary, address, city, "
            "loyalty_tier, loyalty_points, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            json::array({name, phone, field(row, "email"), field(row, "dob"),
                         field(row, "anniversary"), field(row, "address"), field(row, "city"),
                         tierOf(field(row, "tier")), *points, stamp, stamp}));
        // Read before the ledger insert below, which would replace the last row id with its own.
        const std::int64_t id = db.lastInsertRowid();
        // The column and the ledger say the same from the first day.
        if (*points > 0)
            db.execute(
                "INSERT INTO reward_transactions (customer_id, bill_id, type, points, note, "
                "created_at) VALUES (?, NULL, 'ADJUST', ?, 'Opening balance (import)', ?)",
                json::array({id, *points, stamp}));
        db.execute("RELEASE import_row");
        return result(number, true, prefix + quoted(name) + " imported successfully", id);
    } catch (const std::exception& e) {
        // ROLLBACK TO undoes the row's writes but keeps the savepoint open; RELEASE then removes
        // it, so the next row does not nest inside this one.
        db.execute("ROLLBACK TO import_row");
        db.execute("RELEASE import_row");
        const std::string message = e.what();
        const std::string reason = message.find("UNIQUE") != std::string::npos
                                       ? "phone " + quoted(phone) + " already exists"
                                   : message.empty() ? "Unknown error"
                                                     : message;
        return result(number, false, prefix + "Failed — " + reason);
    }
}

}  // namespace

json importCustomers(Core& core, const json& rows) {
    if (!rows.is_array()) throw Error("Import rows must be a list");
    Database& db = core.db();
    const std::string stamp = nowStamp(core);
    json out = json::array();
    db.execute("BEGIN TRANSACTION");
    try {
        for (const auto& row : rows)
            out.push_back(row.is_object() ? importRow(core, row, stamp)
                                          : result(nullptr, false, "Row ?: Failed — not a record"));
        db.execute("COMMIT");
    } catch (...) {
        try {
            db.execute("ROLLBACK");
        } catch (...) {
            // The first error is the one worth reporting.
        }
        // The inner handler has finished by now, so this rethrows the exception that stopped the
        // batch, not one from ROLLBACK.
        throw;
    }
    return out;
}

}  // namespace sv::customers
