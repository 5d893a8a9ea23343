/*
 * Keeps the customer table: inserts and partial updates built from JSON records, deletion, and
 * ready-sorted lists. Creating and updating both pass a referrer's phone through resolveReferrer
 * and store what it returns as referrer_id. Updates assemble their SQL from the keys present in
 * the record, filtered by a fixed list of columns. Search escapes the typed text first, so that
 * one query can both match and rank it.
 */
#include "customers/customer_service.h"

#include <array>

#include "common/stamps.h"
#include "customers/referrals.h"
#include "data/text.h"

namespace sv::customers {
namespace {

// updateCustomer splices these names straight into its SQL, so each must be the exact name of a
// column in customers.
constexpr std::array<const char*, 8> kEditableFields = {
    "name", "phone", "email", "dob", "anniversary", "address", "city", "loyalty_tier"};

bool isEditable(const std::string& key) {
    for (const char* f : kEditableFields)
        if (key == f) return true;
    return false;
}

// Only absent and null become ""; any other value keeps its JSON type.
json textOrEmpty(const json& record, const char* key) {
    auto it = record.find(key);
    return it == record.end() || it->is_null() ? json("") : *it;
}

std::string asText(const json& v) {
    return v.is_string() ? v.get<std::string>() : std::string();
}

// The text for a LIKE with ESCAPE '\': "%", "_" and the escape itself match only themselves.
std::string likeLiteral(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Typing 50% gives 50\%, which LIKE then reads as a plain percent sign.
        if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace

json createCustomer(Core& core, const json& record) {
    // A record that is not an object counts as an empty one, so the row is inserted with defaults.
    const json r = record.is_object() ? record : json::object();
    const json tier = r.contains("loyalty_tier") && !r["loyalty_tier"].is_null() ? r["loyalty_tier"]
                                                                                 : json("Bronze");
    const json phone = textOrEmpty(r, "phone");
    const json referrer =
        resolveReferrer(core, r.value("referrer_phone", json()), asText(phone), std::nullopt);
    core.db().execute(
        "INSERT INTO customers (name, phone, email, dob, anniversary, address, city, "
        "loyalty_tier, referrer_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        json::array({textOrEmpty(r, "name"), phone, textOrEmpty(r, "email"), textOrEmpty(r, "dob"),
                     textOrEmpty(r, "anniversary"), textOrEmpty(r, "address"),
                     textOrEmpty(r, "city"), tier, referrer}));
    return core.db().queryOne("SELECT * FROM customers WHERE id = ?",
                              json::array({core.db().lastInsertRowid()}));
}

// The assignments and params grow in step, so each "?" meets its own value. {"city": "X", "phone":
// null} gives "city = ?, phone = ?, updated_at = ? WHERE id = ?" with "X", "", the stamp and the
// id.
void updateCustomer(Core& core, std::int64_t id, const json& record) {
    if (!record.is_object()) return;
    std::string assignments;
    json params = json::array();
    for (auto it = record.begin(); it != record.end(); ++it) {
        // Column names come from the fixed list, never from the caller.
        if (isEditable(it.key())) {
            assignments += it.key() + " = ?, ";
            params.push_back(it.value().is_null() ? json("") : it.value());
        } else if (it.key() == "referrer_phone") {
            // A phone in the same record takes precedence over the stored one, so the referrer is
            // resolved against the number the customer will have after this update.
            const json own =
                record.contains("phone")
                    ? record["phone"]
                    : core.db()
                          .queryOne("SELECT phone FROM customers WHERE id = ?", json::array({id}))
                          .value("phone", json(""));
            assignments += "referrer_id = ?, ";
            params.push_back(resolveReferrer(core, it.value(), asText(own), id));
        }
    }
    // With no recognised key nothing is written, and updated_at stays as it was.
    if (params.empty()) return;
    params.push_back(nowStamp(core));
    params.push_back(id);
    core.db().execute("UPDATE customers SET " + assignments + "updated_at = ? WHERE id = ?",
                      params);
}

void deleteCustomer(Core& core, std::int64_t id) {
    core.db().execute("DELETE FROM customers WHERE id = ?", json::array({id}));
}

json searchCustomers(Core& core, const std::string& text) {
    if (trim(text).empty())
        return core.db().query("SELECT * FROM customers ORDER BY name LIMIT 10");
    // The text matches as typed, blanks and "%" or "_" included; the ranks compare it the same way.
    const std::string literal = likeLiteral(text);
    // ?1 finds the text anywhere, ?2 is the raw text for the exact match, and ?3 is the prefix
    // pattern. For 50% they are %50\%%, 50% and 50\%%. The raw form is needed because "=" knows no
    // escapes. Name and id settle ties within a rank, which keeps the ten rows stable.
    return core.db().query(
        "SELECT * FROM customers WHERE name LIKE ?1 ESCAPE '\\' OR phone LIKE ?1 ESCAPE '\\' "
        "ORDER BY CASE WHEN name = ?2 THEN 0 WHEN name LIKE ?3 ESCAPE '\\' THEN 1 "
        "WHEN phone LIKE ?3 ESCAPE '\\' THEN 2 ELSE 3 END, name, id LIMIT 10",
        json::array({"%" + literal + "%", text, literal + "%"}));
}

json getAllCustomers(Core& core) {
    return core.db().query("SELECT * FROM customers ORDER BY name");
}

json getVipCustomers(Core& core) {
    return core.db().query(
        "SELECT * FROM customers WHERE loyalty_tier = 'Platinum' OR total_spent >= 15000 "
        "ORDER BY total_spent DESC");
}

}  // namespace sv::customers
