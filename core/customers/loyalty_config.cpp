/*
 * Reads and writes the loyalty rates, with a built-in table standing in for rows that are missing
 * or do not parse. The same table serves as the list of keys that may be written. Reads go to the
 * database each time, with nothing cached, so an update is visible to the next call.
 */
#include "customers/loyalty_config.h"

#include <array>
#include <utility>

#include "common/numbers.h"
#include "common/stamps.h"

namespace sv::customers {
namespace {

// The seeded thresholds (5000 / 15000 / 50000) differ from these on purpose: these apply only
// when a row is missing or unreadable.
constexpr std::array<std::pair<const char*, double>, 8> kFallbacks = {{
    {"points_per_rupee", 1},
    {"rupees_per_point", 0.25},
    {"silver_threshold", 25000},
    {"gold_threshold", 50000},
    {"platinum_threshold", 100000},
    {"milestone_visit_10_coupon", 100},
    {"milestone_spend_10k_coupon", 150},
    {"referral_award_points", 200},
}};

// The pointer leads into the constant table and stays valid for the whole run. Null means an
// unknown key, which updateLoyaltyConfig uses as its filter.
const double* fallbackOf(const std::string& key) {
    for (const auto& [k, v] : kFallbacks)
        if (key == k) return &v;
    return nullptr;
}

std::optional<double> rowNumber(const json& value) {
    if (value.is_string()) return parseDecimal(value.get<std::string>());
    return asNumber(value);  // a value stored by an older release as a number
}

}  // namespace

json getLoyaltyConfig(Core& core) {
    json config = json::object();
    for (const auto& [key, value] : kFallbacks) config[key] = value;
    for (const auto& row : core.db().query("SELECT key, value FROM loyalty_config")) {
        if (!row["key"].is_string()) continue;
        // An unreadable value is skipped, which leaves the fall-back set above in place.
        if (const auto n = rowNumber(row["value"])) config[row["key"].get<std::string>()] = *n;
    }
    return config;
}

void updateLoyaltyConfig(Core& core, const json& values) {
    if (!values.is_object()) return;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!fallbackOf(it.key())) continue;
        // Numbers are stored as text, the form rowNumber parses on the way back; null stays null.
        const json text = it.value().is_null() ? json(nullptr) : json(numberText(it.value()));
        core.db().execute(
            "INSERT OR REPLACE INTO loyalty_config (key, value, updated_at) VALUES (?, ?, ?)",
            json::array({it.key(), text, nowStamp(core)}));
    }
}

double loyaltyValue(Core& core, const std::string& key) {
    const json row =
        core.db().queryOne("SELECT value FROM loyalty_config WHERE key = ?", json::array({key}));
    if (!row.is_null())
        if (const auto n = rowNumber(row["value"])) return *n;
    // The row is tried first even for a key outside the table; 0 comes back only when such a key
    // has no readable row.
    const double* fallback = fallbackOf(key);
    return fallback ? *fallback : 0;
}

}  // namespace sv::customers
