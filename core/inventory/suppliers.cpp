/*
 * Reads, inserts, updates and deactivates rows of the suppliers table. Both writers pass the
 * caller's record through the same helpers first: textOf and activeFlag turn a field into a value
 * to bind or throw, and requireFreePhone looks the number up. The single write comes after these
 * checks, so a refused record changes nothing. Deactivation only clears is_active, which takes the
 * row out of getActiveSuppliers while it still holds its phone.
 */
#include "inventory/suppliers.h"

#include <array>
#include <string>
#include <string_view>

#include "data/text.h"

namespace sv::inventory {
namespace {

// Each entry is both a record key and the column name placed in the UPDATE text, so it must name a
// real column. All but is_active are bound as text.
constexpr std::array<std::string_view, 7> kUpdatable = {
    "name", "contact_person", "phone", "email", "address", "gstin", "is_active"};

bool isUpdatable(const std::string& key) {
    for (const auto k : kUpdatable)
        if (k == key) return true;
    return false;
}

// The value of a text field: text as it is, "" when absent or null.
std::string textOf(const json& record, const std::string& key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return "";
    if (!it->is_string()) throw Error("The supplier's " + key + " must be text");
    return it->get<std::string>();
}

// A non-zero number counts as active, so 2 and 0.5 both give 1. Null gives 1 too, matching an
// absent field in addSupplier. Text is refused, even "0".
int activeFlag(const json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number()) return value.get<double>() == 0 ? 0 : 1;
    if (value.is_null()) return 1;
    throw Error("The supplier's is_active must be 1 or 0");
}

// Trimming serves the test alone; the callers store the text with its outer spaces.
void requireNameAndPhone(const std::string& name, const std::string& phone) {
    if (trim(name).empty() || trim(phone).empty()) throw Error("Name and phone are required");
}

// The engine's own refusal ("UNIQUE constraint failed: suppliers.phone") does not say who has
// the number; a removed supplier still holds it and is not in the list.
void requireFreePhone(Core& core, const std::string& phone, std::int64_t exceptId) {
    // Excluding exceptId lets a supplier be saved again with its own phone; addSupplier has no id
    // yet and passes 0.
    const json other =
        core.db().queryOne("SELECT name, is_active FROM suppliers WHERE phone = ? AND id != ?",
                           json::array({phone, exceptId}));
    if (other.is_null()) return;
    const std::string name = other["name"].is_string() ? other["name"].get<std::string>() : "";
    const bool removed = other["is_active"] == 0;
    throw Error("Phone " + phone + " is already registered to " +
                (removed ? "the removed supplier " : "") + name);
}

}  // namespace

json getActiveSuppliers(Core& core) {
    return core.db().query(
        "SELECT id, name, contact_person, phone, email, address, "
        "COALESCE(NULLIF(gstin, ''), NULLIF(gst_number, ''), '') AS gstin, gst_number, "
        "is_active, created_at, updated_at FROM suppliers WHERE is_active = 1 ORDER BY name, id");
}

void addSupplier(Core& core, const json& record) {
    if (!record.is_object()) throw Error("The supplier must be a record");
    const std::string name = textOf(record, "name");
    const std::string phone = textOf(record, "phone");
    requireNameAndPhone(name, phone);
    const auto active = record.find("is_active");
    const int isActive = active == record.end() ? 1 : activeFlag(*active);
    requireFreePhone(core, phone, 0);
    core.db().execute(
        "INSERT INTO suppliers (name, contact_person, phone, email, address, gstin, is_active) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        json::array({name, textOf(record, "contact_person"), phone, textOf(record, "email"),
                     textOf(record, "address"), textOf(record, "gstin"), isActive}));
}

void updateSupplier(Core& core, std::int64_t id, const json& record) {
    if (!record.is_object()) throw Error("The supplier must be a record");
    std::string sets;
    // Values are pushed in the order their "?" is appended, with the id last for the WHERE.
    // {"is_active": false, "phone": "5"} gives "is_active = ?, phone = ?" with [0, "5", id].
    json params = json::array();
    for (auto it = record.begin(); it != record.end(); ++it) {
        const std::string& key = it.key();
        if (!isUpdatable(key)) continue;
        if (!sets.empty()) sets += ", ";
        // The key is one of the fixed column names above, never the caller's own text.
        sets += key + " = ?";
        if (key == "is_active") {
            params.push_back(activeFlag(it.value()));
            continue;
        }
        const std::string value = textOf(record, key);
        if (key == "name" || key == "phone") {
            // Only a key that is present is checked, so a record without a name leaves the stored
            // one alone, while a null name becomes "" and is refused.
            if (trim(value).empty()) throw Error("Name and phone are required");
            if (key == "phone") requireFreePhone(core, value, id);
        }
        params.push_back(value);
    }
    // Without this return the statement would have an empty SET list, which is not valid SQL.
    if (sets.empty()) return;
    params.push_back(id);
    core.db().execute("UPDATE suppliers SET " + sets + " WHERE id = ?", params);
}

void deactivateSupplier(Core& core, std::int64_t id) {
    core.db().execute("UPDATE suppliers SET is_active = 0 WHERE id = ?", json::array({id}));
}

}  // namespace sv::inventory
