/*
 * Reads and writes rows of the salesmen table, binding values as parameters. Both lists share one
 * column list, so neither can return `pin`. On the write side a PIN is turned into a verifier
 * before any SQL runs. Nothing is cached between calls; randomness and the current time come from
 * the core's ports.
 */
#include "staff/salesman_service.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "access/pin_verifier.h"
#include "common/numbers.h"

namespace sv::staff {
namespace {

// Every column but `pin`, in table order.
constexpr const char* kColumns =
    "s.id, s.name, s.phone, s.base_salary, s.default_commission_pct, s.daily_allocation_pct, "
    "s.weekly_allocation_pct, s.monthly_allocation_pct, s.yearly_allocation_pct, "
    "s.custom_order_pct, s.is_active, s.created_at";

// A key must match here before updateSalesman joins it into SQL text. `id` and `created_at` are
// absent, so an update can't change them; `is_active` lets one reactivate a salesman.
constexpr std::array<std::string_view, 11> kUpdatable = {
    "name",
    "phone",
    "pin",
    "base_salary",
    "default_commission_pct",
    "daily_allocation_pct",
    "weekly_allocation_pct",
    "monthly_allocation_pct",
    "yearly_allocation_pct",
    "custom_order_pct",
    "is_active",
};

// A number from the record: numbers as they are, decimal text read as a number, else 0.
double numberOf(const json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end()) return 0;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) return parseDecimal(it->get<std::string>()).value_or(0);
    return 0;
}

// Missing and null both become empty text; a phone sent as a JSON number is still stored as text.
std::string textOf(const json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return "";
    return it->is_string() ? it->get<std::string>() : numberText(*it);
}

// Uniform over 1000..9999 from the secure source: a PIN is a secret.
std::string drawPin(CryptoPort& crypto) {
    constexpr std::uint32_t kSpan = 9000;
    // The largest 32-bit multiple of 9000, 4294962000. Draws from there up are thrown away, since
    // keeping them would favour the lowest remainders. A draw of 8999 gives 9999; 9000 wraps to
    // 1000.
    constexpr std::uint32_t kLimit = 0xFFFFFFFFu - (0xFFFFFFFFu % kSpan);
    for (;;) {
        const Bytes b = crypto.randomBytes(4);
        const std::uint32_t v = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
                                (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
        if (v >= kLimit) continue;
        char pin[8];
        std::snprintf(pin, sizeof pin, "%04u", 1000 + v % kSpan);
        return pin;
    }
}

std::string verifierFor(Core& core, const json& pin) {
    // The string test comes first because get<std::string>() throws on other JSON types; the
    // number 1234 is refused with this message.
    if (!pin.is_string() || !isFourDigitPin(pin.get<std::string>()))
        throw Error("PIN must be exactly 4 digits");
    return makePinVerifier(*core.ports().crypto, pin.get<std::string>());
}

}  // namespace

json getActiveSalesmen(Core& core) {
    return core.db().query(std::string("SELECT ") + kColumns +
                           " FROM salesmen s WHERE s.is_active = 1 ORDER BY s.name");
}

void addSalesman(Core& core, const json& record) {
    if (!record.is_object()) throw Error("Salesman record must be a record");
    const auto pin = record.find("pin");
    // Made before the INSERT, so a malformed PIN throws with no row written. Null counts as absent
    // here, but updateSalesman refuses it.
    const std::string verifier =
        pin == record.end() || pin->is_null()
            ? makePinVerifier(*core.ports().crypto, drawPin(*core.ports().crypto))
            : verifierFor(core, *pin);
    const auto name = record.find("name");
    core.db().execute(
        "INSERT INTO salesmen (name, phone, pin, base_salary, default_commission_pct, "
        "daily_allocation_pct, weekly_allocation_pct, monthly_allocation_pct, "
        "yearly_allocation_pct, custom_order_pct) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        json::array(
            {name == record.end() ? json(nullptr) : *name, textOf(record, "phone"), verifier,
             numberOf(record, "base_salary"), numberOf(record, "default_commission_pct"),
             numberOf(record, "daily_allocation_pct"), numberOf(record, "weekly_allocation_pct"),
             numberOf(record, "monthly_allocation_pct"), numberOf(record, "yearly_allocation_pct"),
             numberOf(record, "custom_order_pct")}));
}

void updateSalesman(Core& core, std::int64_t id, const json& record) {
    if (!record.is_object()) return;
    std::string sets;
    json params = json::array();
    for (auto it = record.begin(); it != record.end(); ++it) {
        const std::string& key = it.key();
        bool known = false;
        for (const auto k : kUpdatable) known = known || k == key;
        if (!known) continue;
        if (!sets.empty()) sets += ", ";
        // The key is one of the fixed column names above, never the caller's text.
        sets += key + " = ?";
        // A bad PIN throws inside the loop, before the UPDATE, so the other fields stay unwritten
        // too.
        params.push_back(key == "pin" ? json(verifierFor(core, it.value())) : it.value());
    }
    if (sets.empty()) return;
    // The id goes last to fill the WHERE placeholder: {"phone": "98", "x": 1} gives `phone = ?`
    // with parameters "98" and the id.
    params.push_back(id);
    core.db().execute("UPDATE salesmen SET " + sets + " WHERE id = ?", params);
}

void deactivateSalesman(Core& core, std::int64_t id) {
    core.db().execute("UPDATE salesmen SET is_active = 0 WHERE id = ?", json::array({id}));
}

// The bill conditions sit in the join, not in WHERE, so a salesman without bills today keeps a row
// of zeros. COALESCE keeps bills whose status is NULL, which the comparison alone would drop.
// Commission uses the bill's own percentage: 2000 at 5 gives 100.
json getSalesmenTodayStats(Core& core) {
    // Today is the shop's local calendar date; a bill's day is its stamp's local date.
    return core.db().query(
        std::string("SELECT ") + kColumns +
            ", COALESCE(SUM(b.net_amount), 0) AS today_sales, COUNT(b.id) AS today_bills, "
            "COALESCE(SUM(b.net_amount * b.commission_pct / 100), 0) AS today_commission "
            "FROM salesmen s LEFT JOIN bills b ON b.salesman_id = s.id "
            "AND COALESCE(b.status, '') != 'VOID' "
            "AND date(b.created_at, 'localtime') = date(?, 'unixepoch', 'localtime') "
            "WHERE s.is_active = 1 GROUP BY s.id ORDER BY today_sales DESC, s.id",
        json::array({core.ports().clock->nowUtcSeconds()}));
}

}  // namespace sv::staff
